#pragma once
// GLSL 3.30 sources of the renderer's programs, without the #version line
// (the compiler adds it). Private to engine/render.

namespace engine::gl_shaders {

// Lit primitives, already in world space (the renderer transforms them).
inline constexpr const char* kMeshVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in float aLit;
uniform mat4 uViewProjection;
out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
out float vLit;
void main() {
  vWorld = aPosition;
  vNormal = aNormal;
  vColor = aColor;
  vLit = aLit;
  gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

// Linear distance fog, linked into the lit, billboard and line programs.
inline constexpr const char* kFog = R"(
uniform vec3 uCameraPosition;
uniform vec3 uFogColor;
uniform vec3 uFogRange;  // start, end, on
vec3 applyFog(vec3 c, vec3 world) {
  if (uFogRange.z < 0.5) return c;
  float d = distance(world, uCameraPosition);
  float f = clamp((d - uFogRange.x) / max(uFogRange.y - uFogRange.x, 0.001), 0.0, 1.0);
  return mix(c, uFogColor, f);
}
)";

inline constexpr const char* kMeshFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColor;
in float vLit;
uniform vec3 uSunDirection;
uniform vec3 uSunColor;
uniform vec3 uAmbient;
uniform int uPointCount;
uniform vec4 uPointPositionRange[4];  // position, range
uniform vec3 uPointColor[4];          // colour times intensity
out vec4 fragColor;
void main() {
  vec3 n = normalize(vNormal);
  if (!gl_FrontFacing) n = -n;
  vec3 c = vColor.rgb;
  if (vLit > 0.5) {
    float diffuse = max(dot(n, -uSunDirection), 0.0);
    // Sky-ish ambient: faces that look up get a little more of it.
    vec3 light = uAmbient * (0.8 + 0.2 * n.y) + uSunColor * diffuse;
    for (int i = 0; i < uPointCount; ++i) {
      vec3 toLight = uPointPositionRange[i].xyz - vWorld;
      float d = length(toLight);
      float fade = clamp(1.0 - d / uPointPositionRange[i].w, 0.0, 1.0);
      light += uPointColor[i] * max(dot(n, toLight / max(d, 0.0001)), 0.0) * fade * fade;
    }
    c *= light;
  }
  fragColor = vec4(applyFog(c, vWorld), vColor.a);
}
)";

// Particles: a unit quad per instance, turned to the camera.
inline constexpr const char* kBillboardVertex = R"(
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 iPositionSize;
layout(location = 2) in vec4 iColor;
uniform mat4 uViewProjection;
uniform vec3 uCameraRight;
uniform vec3 uCameraUp;
out vec2 vCorner;
out vec4 vColor;
out vec3 vWorld;
void main() {
  vec3 world = iPositionSize.xyz + (uCameraRight * aCorner.x + uCameraUp * aCorner.y) * iPositionSize.w;
  vCorner = aCorner;
  vColor = iColor;
  vWorld = world;
  gl_Position = uViewProjection * vec4(world, 1.0);
}
)";

inline constexpr const char* kBillboardFragment = R"(
in vec2 vCorner;
in vec4 vColor;
in vec3 vWorld;
out vec4 fragColor;
void main() {
  // A soft round puff rather than a hard square.
  float r = length(vCorner) * 2.0;
  float alpha = vColor.a * (1.0 - smoothstep(0.6, 1.0, r));
  if (alpha <= 0.003) discard;
  fragColor = vec4(applyFog(vColor.rgb, vWorld), alpha);
}
)";

inline constexpr const char* kLineVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProjection;
out vec4 vColor;
out vec3 vWorld;
void main() {
  vColor = aColor;
  vWorld = aPosition;
  gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

inline constexpr const char* kLineFragment = R"(
in vec4 vColor;
in vec3 vWorld;
out vec4 fragColor;
void main() { fragColor = vec4(applyFog(vColor.rgb, vWorld), vColor.a); }
)";

// UI: quads in pixels. Mode 0 samples the sprite, 1 the font atlas's coverage.
// Fill (method, amount, origin * 2 + clockwise) discards outside the filled part,
// judged on the quad's own 0..1 coordinates.
inline constexpr const char* kUiVertex = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec2 aLocal;
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec4 aParams;
uniform mat4 uProjection;
out vec2 vUv;
out vec2 vLocal;
out vec4 vColor;
flat out vec4 vParams;
void main() {
  vUv = aUv;
  vLocal = aLocal;
  vColor = aColor;
  vParams = aParams;
  gl_Position = uProjection * vec4(aPosition, 0.0, 1.0);
}
)";

inline constexpr const char* kUiFragment = R"(
in vec2 vUv;
in vec2 vLocal;
in vec4 vColor;
flat in vec4 vParams;
uniform sampler2D uSprite;
uniform sampler2D uFont;
out vec4 fragColor;
const float TAU = 6.28318530718;
void main() {
  int mode = int(vParams.x + 0.5);
  int method = int(vParams.y + 0.5);
  float amount = vParams.z;
  int flags = int(vParams.w + 0.5);
  bool clockwise = (flags & 1) != 0;
  int origin = flags >> 1;
  if (method != 0) {
    if (amount <= 0.0) discard;
    if (amount < 1.0) {
      if (method == 1) {
        if (origin == 1 ? vLocal.x < 1.0 - amount : vLocal.x > amount) discard;
      } else if (method == 2) {
        if (origin == 1 ? vLocal.y < 1.0 - amount : vLocal.y > amount) discard;
      } else {
        // Turn the origin (bottom, right, top, left) to the top, then measure
        // the angle clockwise from there.
        vec2 d = vLocal - vec2(0.5);
        if (origin == 0) d = -d;
        else if (origin == 1) d = vec2(-d.y, d.x);
        else if (origin == 3) d = vec2(d.y, -d.x);
        float a = atan(d.x, d.y);
        if (a < 0.0) a += TAU;
        if (!clockwise) a = TAU - a;
        if (a > amount * TAU) discard;
      }
    }
  }
  vec4 c = vColor;
  if (mode == 1) c.a *= texture(uFont, vUv).r;
  else c *= texture(uSprite, vUv);
  if (c.a <= 0.0) discard;
  fragColor = c;
}
)";

// Full-screen passes for the backdrop: a Gaussian along uDirection.
inline constexpr const char* kBlurVertex = R"(
layout(location = 0) in vec2 aCorner;
out vec2 vUv;
void main() {
  vUv = aCorner * 0.5 + 0.5;
  gl_Position = vec4(aCorner, 0.0, 1.0);
}
)";

inline constexpr const char* kBlurFragment = R"(
in vec2 vUv;
uniform sampler2D uSource;
uniform vec2 uDirection;  // one texel along the blur axis
uniform int uRadius;      // texels
out vec4 fragColor;
void main() {
  float sigma = max(float(uRadius) * 0.5, 0.5);
  vec4 sum = vec4(0.0);
  float weight = 0.0;
  for (int i = -uRadius; i <= uRadius; ++i) {
    float w = exp(-float(i * i) / (2.0 * sigma * sigma));
    sum += texture(uSource, vUv + uDirection * float(i)) * w;
    weight += w;
  }
  fragColor = vec4((sum / weight).rgb, 1.0);
}
)";

}  // namespace engine::gl_shaders
