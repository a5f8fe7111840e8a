#pragma once
// The renderer's GL state. Private to engine/render: the only header besides
// window.cpp that sees OpenGL.

#include <epoxy/gl.h>

#include <array>
#include <initializer_list>
#include <unordered_map>
#include <vector>

#include "engine/render/font.h"
#include "engine/render/lines.h"
#include "engine/render/primitives.h"
#include "engine/render/renderer.h"

namespace engine {

// Links a program from sources that follow a shared "#version 330 core".
GLuint buildProgram(std::initializer_list<const char*> vertex,
                    std::initializer_list<const char*> fragment, std::string& error);

struct FogUniforms {
  GLint cameraPosition = -1, color = -1, range = -1;
  void locate(GLuint program);
};

// Primitive meshes at three levels of detail: bucket = mesh * 3 + MeshDetail
// (High, Low, and Shadow: what round shapes cast and what they look like when
// a few pixels across).
inline constexpr int kMeshDetails = 3;
inline constexpr int kMeshBuckets = kPrimitiveMeshCount * kMeshDetails;

struct Renderer::Impl {
  // One vertex of the frame's mesh stream: world position and normal.
  struct BatchVertex {
    Vector3 position, normal;
    Color color;
    float lit;
    Vector3 secondary;
    float pattern, patternScale;
  };
  struct Texture {
    GLuint texture = 0, framebuffer = 0, depth = 0;
    int width = 0, height = 0;
    bool target = false;
  };
  struct MeshProgram {
    GLuint id = 0;
    GLint viewProjection = -1, sunDirection = -1, sunColor = -1, ambient = -1, groundAmbient = -1;
    GLint pointCount = -1, pointPositionRange = -1, pointColor = -1;
    GLint shadowMatrix = -1, shadowTexel = -1, shadowMap = -1, shadowBounds = -1;
    GLint heightMatrix = -1, heightRange = -1, heightMap = -1, heightBounds = -1, noise = -1;
    FogUniforms fog;
    void locate();
  };
  struct DepthProgram {
    GLuint id = 0;
    GLint viewProjection = -1;
  };
  struct SkyProgram {
    GLuint id = 0;
    GLint inverseViewProjection = -1, zenith = -1, haze = -1, ground = -1, toSun = -1,
          sunColor = -1;
  };
  // A square of the depth atlas drawn from the sun or from above, and how to read it.
  struct DepthMap {
    int x = 0, y = 0, size = 0;  // texels in the atlas
    Matrix4 viewProjection;      // world to clip space of the map's camera
    Matrix4 toTexture;           // world to texture coordinates and depth
    float texelMetres = 0.0f;
    float top = 0.0f, depthSpan = 0.0f;  // height maps: metres at depth 0 and per unit depth
  };
  // The mesh stream of one pass, uploaded; index ranges into batchIndices.
  struct MeshBatch {
    size_t opaqueIndices = 0, visibleIndices = 0;
    bool detailed = false;
    bool empty() const { return visibleIndices == 0; }
  };
  struct BillboardProgram {
    GLuint id = 0;
    GLint viewProjection = -1, cameraRight = -1, cameraUp = -1;
    FogUniforms fog;
  };
  struct LineProgram {
    GLuint id = 0;
    GLint viewProjection = -1;
    FogUniforms fog;
  };
  struct UiProgram {
    GLuint id = 0;
    GLint projection = -1, sprite = -1, font = -1;
  };
  struct BlurProgram {
    GLuint id = 0;
    GLint source = -1, direction = -1, radius = -1;
  };

  ~Impl();
  bool init(std::string& error);
  // What a pass draws into, and how it is cleared before.
  struct TargetClear {
    GLuint framebuffer = 0;
    bool color = true;  // else depth only (the overlay)
    Color clearColor;
  };
  // The world pass gets the sky and the depth maps; the overlay (the gun in
  // hand) the surface patterns; texture passes (the minimap) neither.
  enum class PassKind : uint8_t { Texture, World, Overlay };
  void drawScene(const ScenePass& pass, WindowSize target, PassKind kind, const TargetClear& clear,
                 RenderStats& stats);
  MeshBatch prepareMeshes(const std::vector<MeshDraw>& draws, const CameraView& camera,
                          PassKind kind, RenderStats& stats);
  void classifyDraws(const std::vector<MeshDraw>& draws, const CameraView& camera, bool depthMaps,
                     RenderStats& stats);
  void streamMeshes(const std::vector<MeshDraw>& draws);
  void uploadMeshes(const CameraView& camera, bool depthMaps, RenderStats& stats);
  bool initLighting(std::string& error);
  void releaseLighting();
  bool makeDepthAtlas();
  void fitDepthMaps(const CameraView& camera);
  void drawDepthMaps(const CameraView& camera, RenderStats& stats);
  void bindDepthMaps(const MeshProgram& program);
  void drawDepth(DepthMap& map, size_t first, size_t count, RenderStats& stats);
  const MeshProgram& detailProgram(int pattern);
  const MeshProgram* buildDetailProgram(int pattern, bool shadows, bool occlusion,
                                        std::string& error);
  void useMeshProgram(const MeshProgram& program, bool detailed, const CameraView& camera);
  void drawOpaqueMeshes(const MeshBatch& batch, const CameraView& camera, RenderStats& stats);
  void drawMeshRange(size_t first, size_t count, bool blended, RenderStats& stats);
  void drawSky(const CameraView& camera, RenderStats& stats);
  void setPointLights(const MeshProgram& program, const CameraView& camera);
  void drawBillboards(const std::vector<Billboard>& billboards, const CameraView& camera,
                      RenderStats& stats);
  void drawLines(const std::vector<LineStrip>& lines, const CameraView& camera, RenderStats& stats);
  void captureBackdrop(TextureHandle target, float blurRadius, WindowSize screen,
                       RenderStats& stats);
  void drawUi(const std::vector<UiDrawCommand>& items, WindowSize screen, RenderStats& stats);
  void flushUi(GLuint sprite, RenderStats& stats);
  Texture* find(TextureHandle handle);
  const Texture* find(TextureHandle handle) const;
  bool makeTarget(Texture& t, int width, int height);
  void releaseTexture(Texture& t);

  Window* window = nullptr;
  std::unique_ptr<FontAtlas> font;
  std::array<MeshData, kMeshBuckets> meshes{};
  MeshProgram meshProgram;  // flat colours, as slow machines get them
  // Patterns, shadows and occlusion: one program for each pattern with the
  // shadows and occlusion on or off (llvmpipe pays for every branch a shader
  // has, taken or not), built when first drawn. Pattern kAnyPattern has every
  // pattern, for blended draws, which keep their depth order.
  static constexpr int kAnyPattern = kSurfacePatternCount;
  std::array<MeshProgram, (kAnyPattern + 1) * 4> detailPrograms{};
  static constexpr size_t detailSlot(int pattern, bool shadows, bool occlusion) {
    return static_cast<size_t>(pattern +
                               (kAnyPattern + 1) * ((shadows ? 1 : 0) + (occlusion ? 2 : 0)));
  }
  bool shadowsDrawn = false, occlusionDrawn = false;  // in this pass's depth maps
  struct PatternRange {
    int pattern = 0;
    size_t first = 0, count = 0;  // indices into batchIndices
  };
  std::vector<PatternRange> opaqueRanges;  // the opaque seen draws, by pattern
  DepthProgram depthProgram;
  SkyProgram skyProgram;
  // The shadow and height maps share one depth texture and one framebuffer:
  // llvmpipe pays for each switch of framebuffer. Two samplers read it, one
  // comparing depths (shadows), one plain (heights).
  DepthMap shadowMap, heightMap;
  GLuint depthAtlas = 0, depthAtlasFramebuffer = 0, compareSampler = 0, plainSampler = 0;
  int atlasWidth = 0, atlasHeight = 0;
  GLuint noiseTexture = 0;
  BillboardProgram billboardProgram;
  LineProgram lineProgram;
  UiProgram uiProgram;
  BlurProgram blurProgram;
  GLuint batchVao = 0, batchVertexBuffer = 0, batchIndexBuffer = 0, casterIndexBuffer = 0;
  GLuint cornerBuffer = 0, billboardVao = 0, billboardBuffer = 0;
  GLuint lineVao = 0, lineBuffer = 0;
  GLuint uiVao = 0, uiBuffer = 0;
  GLuint screenQuadBuffer = 0, screenQuadVao = 0;
  GLuint whiteTexture = 0, fontTexture = 0;
  std::unordered_map<uint32_t, Texture> textures;
  uint32_t nextTextureId = 1;
  Texture blurA, blurB;  // half-size scratch for the backdrop

  // Per-frame scratch, kept to avoid reallocating every frame.
  std::vector<BatchVertex> batchVertices;
  std::vector<uint32_t> batchIndices;
  std::vector<uint32_t> order;          // visible draws in drawing order (indices into the list)
  std::vector<uint8_t> keys;            // mesh bucket of each draw
  std::vector<uint8_t> roles;           // kSeen and kCaster bits of each draw
  std::vector<uint32_t> casterIndices;  // the sun's shadow casters, then the height map's
  size_t sunCasterIndices = 0;          // how many of casterIndices are the sun's
  std::vector<uint32_t> heightIndices;  // scratch for the height map's
  Vector3 casterCentre;                 // shadow casters touch this sphere
  float casterRadius = 0.0f;
  std::vector<float> billboardData;
  std::vector<uint32_t> nearestLights;
  std::vector<LineVertex> lineVertices;
  std::vector<float> uiVertices;
  std::vector<GlyphQuad> glyphs;
  const FrameDescription* frame = nullptr;  // the one being rendered
  bool passFog = true;                      // the current scene pass's fog switch
};

}  // namespace engine
