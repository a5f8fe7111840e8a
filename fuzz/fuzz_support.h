#pragma once
// Shared by the fuzz targets: a scratch folder for inputs that must be files.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace kestrel_fuzz {

// A folder of this process's own under the temporary directory, made once.
const std::filesystem::path& scratchFolder();
// Writes `data` to `file` (replacing it).
void writeFile(const std::filesystem::path& file, const std::uint8_t* data, std::size_t size);

}  // namespace kestrel_fuzz

// The one entry point of every target: libFuzzer calls it, and so does the
// regression driver that feeds it the saved corpus.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
