/*
 * Holds the shader text that draws meshes, depth maps, sky, particles, ribbons, UI and the
 * backdrop blur. Some strings are only parts of a program: the mesh, billboard and line fragment
 * shaders call applyFog, and the patterned mesh builds call surfaceColor, so kFog and kSurface
 * must stand before them in the source list. World positions travel from the vertex stage in
 * vWorld, because fog, patterns, shadows and occlusion are all worked out in world space for each
 * fragment. Attribute locations and uniform names are a contract with the C++ side, so a change to
 * one needs the matching change in vertex layouts and uniform lookups.
 */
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
layout(location = 4) in vec3 aSecondary;
layout(location = 5) in vec2 aPatternScale;
uniform mat4 uViewProjection;
out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
out float vLit;
out vec3 vSecondary;
flat out int vPattern;
out float vScale;
void main() {
  vWorld = aPosition;
  vNormal = aNormal;
  vColor = aColor;
  vLit = aLit;
  vSecondary = aSecondary;
  vPattern = int(aPatternScale.x + 0.5);
  vScale = aPatternScale.y;
  gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

// Depth only, for the shadow and height maps.
inline constexpr const char* kDepthVertex = R"(
layout(location = 0) in vec3 aPosition;
uniform mat4 uViewProjection;
void main() { gl_Position = uViewProjection * vec4(aPosition, 1.0); }
)";

// An empty main is enough, because the depth write after the fragment stage stores the rasterised
// depth by itself. Nothing is discarded, so a shape in these maps is solid whatever its colour's
// alpha. The mesh shader reads the result in two ways: sunVisibility compares against it, and
// occlusion turns it into a height as top minus depth times span. With top 20 m and span 50 m, a
// depth of 0.3 means 20 - 15 = 5 m. That straight-line formula holds only if the height map is
// drawn with an orthographic projection.
inline constexpr const char* kDepthFragment = R"(
void main() {}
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

// Surface patterns in world space. The noise texture tiles; its channels are
// value noise of rising frequency (r, g, b) and one random value per texel
// (a). Mipmaps fade the noise with distance; line patterns fade by their
// screen-space derivative so nothing shimmers far away.
inline constexpr const char* kSurface = R"(
uniform sampler2D uNoise;
float cellRandom(vec2 cell) { return textureLod(uNoise, (mod(cell, 256.0) + 0.5) / 256.0, 0.0).a; }
// 1 inside a groove of half-width w at the cell's edges, soft over one pixel.
float groove(float f, float w, float fw) {
  float d = min(f, 1.0 - f);
  return 1.0 - smoothstep(w - fw, w + fw, d);
}
float fineDetail(vec2 q) {
  vec2 fw = fwidth(q);
  return clamp(1.5 - max(fw.x, fw.y) * 5.0, 0.0, 1.0);
}
vec3 surfaceColor(int pattern, vec3 w, vec3 n, vec3 a, vec3 b, float s) {
  vec3 an = abs(n);
  bool top = an.y >= max(an.x, an.z);
  vec2 p = (top ? w.xz : (an.x > an.z ? vec2(w.z, w.y) : vec2(w.x, w.y))) / s;
  vec4 big = texture(uNoise, p * 0.0625);
  vec4 mid = texture(uNoise, p * 0.25);
  if (pattern == 1) {  // concrete: cloudy, with fine grit
    float t = smoothstep(0.3, 0.75, big.r * 0.55 + mid.g * 0.45);
    return mix(a, b, t) * (0.92 + 0.16 * mid.b);
  }
  if (pattern == 2) {  // brick in running bond, 25 x 7.5 cm
    vec2 q = p / vec2(0.25, 0.075);
    q.x += 0.5 * mod(floor(q.y), 2.0);
    vec2 f = fract(q), fw = fwidth(q);
    float mortar = max(groove(f.x, 0.025, fw.x), groove(f.y, 0.08, fw.y));
    vec3 brick = a * (0.82 + 0.36 * cellRandom(floor(q))) * (0.9 + 0.2 * mid.b);
    return mix(mix(a, b, 0.18), mix(brick, b, mortar), fineDetail(q));
  }
  if (pattern == 3) {  // plaster: soft patches and stains
    float t = smoothstep(0.45, 0.8, big.g * 0.6 + mid.r * 0.4);
    return mix(a, b, t * 0.8) * (0.95 + 0.1 * mid.b);
  }
  if (pattern == 4) {  // corrugated metal: ribs every 7.6 cm, rust streaks
    float along = top ? p.x : p.x;
    float rib = 0.78 + 0.22 * sin(along * 82.7);
    float q = along / 0.076;
    rib = mix(0.89, rib, fineDetail(vec2(q, q)));
    float rust = smoothstep(0.55, 0.8, texture(uNoise, vec2(p.x * 0.5, p.y * 0.05)).g * 0.7 + mid.b * 0.3);
    return mix(a, b, rust) * rib;
  }
  if (pattern == 5) {  // painted steel: worn edges of paint over bare metal
    float chip = smoothstep(0.78, 0.84, mid.b * 0.55 + big.g * 0.45);
    return mix(a * (0.94 + 0.1 * mid.g), b, chip);
  }
  if (pattern == 6) {  // wood planks, 15 cm wide, with grain and gaps
    vec2 q = top ? p.yx : p;
    q.y /= 0.15;
    float plank = floor(q.y);
    float f = fract(q.y);
    float gap = groove(f, 0.03, fwidth(q.y));
    float grain = texture(uNoise, vec2(q.x * 0.35 + plank * 0.37, q.y * 0.9)).b;
    vec3 wood = a * (0.8 + 0.3 * cellRandom(vec2(plank, 7.0))) * (0.85 + 0.3 * grain);
    return mix(a * 0.9, mix(wood, b, gap), fineDetail(q * vec2(1.0, 1.0)));
  }
  if (pattern == 7) {  // sand: dunes of colour, wind ripples
    float ripple = 0.97 + 0.03 * sin(p.x * 9.0 + big.r * 12.0);
    float t = smoothstep(0.3, 0.8, big.g * 0.7 + mid.r * 0.3) * 0.7;
    return mix(a, b, t) * ripple * (0.95 + 0.1 * mid.b);
  }
  if (pattern == 8) {  // grass: patchy, tufted
    float t = smoothstep(0.3, 0.7, big.r * 0.5 + mid.g * 0.3 + mid.b * 0.2);
    return mix(a, b, t) * (0.85 + 0.3 * texture(uNoise, p * 1.3).b);
  }
  if (pattern == 9) {  // asphalt: dark, with pale stones
    float stone = smoothstep(0.7, 0.8, texture(uNoise, p * 1.7).b);
    return mix(a * (0.9 + 0.2 * big.g), b, stone * 0.6);
  }
  if (pattern == 10) {  // fabric: threads, folds and wear
    float threads = texture(uNoise, p * vec2(3.0, 0.4)).b * 0.5 + texture(uNoise, p * vec2(0.4, 3.0)).b * 0.5;
    float wear = smoothstep(0.55, 0.9, big.g * 0.7 + mid.r * 0.3);
    return mix(a, b, wear * 0.6) * (0.9 + 0.18 * threads);
  }
  if (pattern == 11) {  // camouflage: blotches of the two colours and a dark third
    float m1 = texture(uNoise, p * 0.9).r, m2 = texture(uNoise, p * 0.9 + 0.37).g;
    vec3 c = mix(a, b, smoothstep(0.48, 0.52, m1));
    return mix(c, a * 0.45, smoothstep(0.6, 0.64, m2));
  }
  if (pattern == 12) {  // skin: barely mottled
    return mix(a, b, smoothstep(0.4, 0.8, mid.g) * 0.35);
  }
  return a;
}
)";

// The lit mesh program. DETAIL builds add sky and ground light and patterns
// (PATTERN builds only the one they name), SHADOWS and OCCLUSION builds the
// sun's shadow and ambient occlusion: llvmpipe pays for every branch a shader
// has, taken or not, so what is off is not compiled in.
inline constexpr const char* kMeshFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColor;
in float vLit;
in vec3 vSecondary;
flat in int vPattern;
in float vScale;
uniform vec3 uSunDirection;
uniform vec3 uSunColor;
uniform vec3 uAmbient;
uniform vec3 uGroundAmbient;
uniform int uPointCount;
uniform vec4 uPointPositionRange[4];  // position, range
uniform vec3 uPointColor[4];          // colour times intensity
#ifdef SHADOWS
uniform mat4 uShadowMatrix;   // world to shadow map texture space and depth
uniform vec2 uShadowTexel;    // texel size in texture units, in metres
uniform sampler2DShadow uShadowMap;
uniform vec4 uShadowBounds;   // the map's square in the atlas: min u, v, max u, v
float sunVisibility(vec3 n) {
  vec3 p = vWorld + n * uShadowTexel.y * 1.5;
  vec4 s = uShadowMatrix * vec4(p, 1.0);
  if (any(lessThanEqual(s.xy, uShadowBounds.xy)) || any(greaterThanEqual(s.xy, uShadowBounds.zw)) ||
      s.z >= 1.0)
    return 1.0;
  // One tap: the sampler compares the four nearest texels and blends them, a soft edge.
  return texture(uShadowMap, s.xyz);
}
#else
float sunVisibility(vec3 n) { return 1.0; }
#endif
#ifdef OCCLUSION
uniform mat4 uHeightMatrix;   // world to height map texture space
uniform vec2 uHeightRange;    // top, depth span of the height map, metres
uniform sampler2D uHeightMap;
uniform vec4 uHeightBounds;
// What stands around a point hides part of the sky from it: the height map
// is coarse, so one filtered tap just off the surface is the mean height of
// the metre around, and what rises above the point shades it.
float occlusion(vec3 n) {
  vec3 probe = vWorld + vec3(n.x, 0.0, n.z) * 0.4;
  vec2 uv = (uHeightMatrix * vec4(probe, 1.0)).xy;
  if (any(lessThanEqual(uv, uHeightBounds.xy)) || any(greaterThanEqual(uv, uHeightBounds.zw))) return 1.0;
  float around = uHeightRange.x - texture(uHeightMap, uv).r * uHeightRange.y;
  return 1.0 - clamp((around - vWorld.y - 0.08) * 0.45, 0.0, 0.4);
}
#else
float occlusion(vec3 n) { return 1.0; }
#endif
out vec4 fragColor;
void main() {
  vec3 n = normalize(vNormal);
  if (!gl_FrontFacing) n = -n;
  vec3 c = vColor.rgb;
#if defined(PATTERN)
  if (PATTERN != 0) c = surfaceColor(PATTERN, vWorld, n, c, vSecondary, vScale);
#elif defined(DETAIL)
  if (vPattern != 0) c = surfaceColor(vPattern, vWorld, n, c, vSecondary, vScale);
#endif
  if (vLit > 0.5) {
    float diffuse = max(dot(n, -uSunDirection), 0.0);
#ifdef DETAIL
    // Sky light from above, the ground's bounce from below.
    vec3 ambient = mix(uGroundAmbient, uAmbient, n.y * 0.5 + 0.5) * occlusion(n);
    if (diffuse > 0.0) diffuse *= sunVisibility(n);
#else
    vec3 ambient = uAmbient * (0.8 + 0.2 * n.y);
#endif
    vec3 light = ambient + uSunColor * diffuse;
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

// The sky behind everything: a gradient from the haze at the horizon to the
// zenith colour, a sun disc with a glow, and ground-coloured below the horizon.
inline constexpr const char* kSkyVertex = R"(
layout(location = 0) in vec2 aCorner;
uniform mat4 uInverseViewProjection;
out vec3 vDirection;
void main() {
  vec4 far = uInverseViewProjection * vec4(aCorner, 1.0, 1.0);
  vec4 near = uInverseViewProjection * vec4(aCorner, -1.0, 1.0);
  vDirection = far.xyz / far.w - near.xyz / near.w;
  gl_Position = vec4(aCorner, 1.0, 1.0);
}
)";

// The interpolated direction changes length across the screen, so it is normalised before its y
// can serve as the sine of the elevation. Both sides of the gradient equal uHaze at up = 0, which
// leaves no seam at the horizon. The square root makes the haze thin quickly: at up = 0.25 the
// colour is already halfway to the zenith. Below, the ground colour is complete at up = -1/6.
// uToSun must have unit length, since t is used as a cosine. Clamping t at 0 matters because the
// glow is t to the 24th, an even power that would otherwise light the opposite sky too.
inline constexpr const char* kSkyFragment = R"(
in vec3 vDirection;
uniform vec3 uZenith;
uniform vec3 uHaze;
uniform vec3 uGround;
uniform vec3 uToSun;
uniform vec3 uSunColor;
out vec4 fragColor;
void main() {
  vec3 d = normalize(vDirection);
  float up = d.y;
  vec3 c = up >= 0.0 ? mix(uHaze, uZenith, sqrt(up))
                     : mix(uHaze, uGround, clamp(-up * 6.0, 0.0, 1.0));
  // A disc half a degree across and a glow round it, without pow.
  float t = max(dot(d, uToSun), 0.0);
  float t2 = t * t, t4 = t2 * t2, t8 = t4 * t4, t16 = t8 * t8;
  c += uSunColor * (smoothstep(0.99985, 0.99993, t) * 4.0 + t16 * t8 * 0.25);
  fragColor = vec4(c, 1.0);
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

// With the quad's corners at plus or minus 0.5, r is 1 at the middle of an edge and about 1.41 in
// a corner, so the corners vanish and a disc remains. Alpha is untouched up to r = 0.6 and halved
// at r = 0.8. Fragments at or below 0.003, less than one step of an 8-bit channel, are dropped and
// so skip blending. Fog changes only the colour, so a distant puff takes on the fog's tint without
// growing more opaque. The colour is not multiplied by alpha, which the blend function has to do.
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

// Takes the triangles that buildLineRibbon has already widened in world space, so only the
// view-projection is left to apply. The ribbon was turned towards one camera position; drawing it
// with another camera's matrix would show it at a slant or edge-on. The world position goes on to
// the fragment stage because fog is a clamped ramp and cannot be interpolated between distant
// vertices. On a segment running from 0 to 400 m away, with fog from 30 to 300 m, the point at 300
// m is fully fogged, while blending the end values would give 0.75.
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

// Fades the colour into the fog for each fragment and passes alpha through, so a strip thins out
// only as its start and end colours say: from alpha 1 to 0 it is at 0.5 halfway along. Nothing is
// softened across the width or discarded, unlike in the billboard shader. The shader also cannot
// tell an additive strip from a covering one, so that choice has to be made with the blend state
// before the draw. When fog is off for the pass, applyFog returns the colour unchanged.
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

// Mode and fill come with the vertices, so sprites and texts can share a draw; flat passing and
// adding 0.5 keep the whole numbers exact. Flags 3, for example, unpacks to clockwise with origin
// 1. A horizontal fill of 0.25 from origin 1 keeps x from 0.75 up. Fill is judged on vLocal, not
// vUv, since a sprite may use just part of its texture. Radial angles are also measured in the
// 0..1 square, so a fill of 0.125 from the top ends at a corner whatever the rectangle's
// proportions. Amounts of 1 or more skip the test, so rounding cannot cut a full element.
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

// A Gaussian splits into its two axes, so one pass along x and one along y give the full blur: at
// radius 8 that is 17 + 17 samples instead of 289. Sigma is half the radius, here 4, which leaves
// the outermost sample a weight of exp(-2), about 0.14. Dividing by the summed weights keeps the
// brightness unchanged. Radius 0 takes the centre sample alone and copies the image; a negative
// radius would leave nothing to divide by. The source must not be the texture being drawn into, as
// OpenGL leaves such reads undefined.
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
