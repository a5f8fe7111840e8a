// UI drawing: quads and texts in screen pixels, in the order given.

#include <algorithm>
#include <cmath>

#include "engine/render/internal/renderer_gl.h"

namespace engine {

namespace {

// flushUi divides by this to get the vertex count, so it must change together with pushVertex.
constexpr int kUiFloats = 14;  // position 2, uv 2, local 2, colour 4, params 4

// `local` runs from 0 to 1 across a plain quad whatever its uv; glyphs leave it at zero.
struct Corner {
  Vector2 position, uv, local;
};

// The params are repeated on every vertex, so items with different fills can share a draw call.
void pushVertex(std::vector<float>& out, const Corner& c, Color color, const float* params) {
  out.insert(out.end(), {c.position.x, c.position.y, c.uv.x, c.uv.y, c.local.x, c.local.y, color.r,
                         color.g, color.b, color.a, params[0], params[1], params[2], params[3]});
}

// Two triangles, corners counter-clockwise from the bottom-left.
void pushQuad(std::vector<float>& out, const Corner (&c)[4], Color color, const float* params) {
  for (int i : {0, 1, 2, 0, 2, 3}) pushVertex(out, c[i], color, params);
}

// Rotation about the item's pivot, applied to every corner it draws.
struct Placement {
  Vector2 pivot;
  float cosA = 1, sinA = 0;

  explicit Placement(const UiDrawCommand& item) {
    // The pivot is a fraction of the size: position (100, 50), size (40, 20) and pivot (0.5, 0.5)
    // turn about (120, 60).
    pivot = item.position + Vector2{item.size.x * item.pivot.x, item.size.y * item.pivot.y};
    if (item.rotation != 0.0f) {
      cosA = std::cos(item.rotation * math::kDegToRad);
      sinA = std::sin(item.rotation * math::kDegToRad);
    }
  }
  Vector2 operator()(Vector2 p) const {
    // Positive angles turn counter-clockwise with y up: at 90 degrees an offset of (1, 0) becomes
    // (0, 1).
    const Vector2 d = p - pivot;
    return pivot + Vector2{d.x * cosA - d.y * sinA, d.x * sinA + d.y * cosA};
  }
};

}  // namespace

// Draws the waiting quads with one sprite and empties the list. It relies on drawUi having bound
// the program and the vertex array; with nothing waiting it costs no call.
void Renderer::Impl::flushUi(GLuint sprite, RenderStats& stats) {
  if (uiVertices.empty()) return;
  glBindBuffer(GL_ARRAY_BUFFER, uiBuffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(uiVertices.size() * sizeof(float)),
               uiVertices.data(), GL_STREAM_DRAW);
  // drawUi leaves unit 1 active for the font, so unit 0 is chosen before the sprite is bound.
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, sprite);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(uiVertices.size() / kUiFloats));
  uiVertices.clear();
  ++stats.drawCalls;
}

void Renderer::Impl::drawUi(const std::vector<UiDrawCommand>& items, WindowSize screen,
                            RenderStats& stats) {
  if (items.empty()) return;
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDepthMask(GL_FALSE);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(uiProgram.id);
  // One unit is one pixel, with the origin at the bottom-left.
  const Matrix4 projection =
      Matrix4::ortho2D(0, static_cast<float>(screen.width), 0, static_cast<float>(screen.height));
  glUniformMatrix4fv(uiProgram.projection, 1, GL_FALSE, projection.data());
  glUniform1i(uiProgram.sprite, 0);
  glUniform1i(uiProgram.font, 1);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, fontTexture);
  glBindVertexArray(uiVao);

  GLuint sprite = whiteTexture;
  uiVertices.clear();
  for (const UiDrawCommand& item : items) {
    if (item.color.a <= 0.0f) continue;
    ++stats.uiItems;
    const Placement place(item);
    if (!item.text.empty()) {
      // The leading 1 marks text and 0 marks a plain quad. Glyphs use the font on unit 1, so text
      // joins the current batch whatever its sprite.
      const float params[4] = {1, 0, 1, 0};
      glyphs.clear();
      font->layout(item, glyphs);
      for (const GlyphQuad& q : glyphs) {
        const Corner c[4] = {{place(q.min), q.uvMin, {}},
                             {place({q.max.x, q.min.y}), {q.uvMax.x, q.uvMin.y}, {}},
                             {place(q.max), q.uvMax, {}},
                             {place({q.min.x, q.max.y}), {q.uvMin.x, q.uvMax.y}, {}}};
        pushQuad(uiVertices, c, item.color, params);
      }
      continue;
    }
    if (item.size.x <= 0.0f || item.size.y <= 0.0f) continue;
    const Texture* t = item.texture ? find(item.texture) : nullptr;
    const GLuint texture = t ? t->texture : whiteTexture;
    // The waiting quads belong to the old sprite and must go out before it changes. Order is kept,
    // so textures A, B, A take three calls.
    if (texture != sprite) {
      flushUi(sprite, stats);
      sprite = texture;
    }
    // Bit 0 holds the direction and the bits above it the origin: origin 2 clockwise gives 2 * 2 +
    // 1 = 5.
    const int flags = (std::clamp(item.fillOrigin, 0, 3) << 1) | (item.fillClockwise ? 1 : 0);
    const float params[4] = {0, static_cast<float>(item.fill), math::clamp01(item.fillAmount),
                             static_cast<float>(flags)};
    const Vector2 p0 = item.position, p1 = item.position + item.size;
    const Corner c[4] = {{place(p0), item.uvMin, {0, 0}},
                         {place({p1.x, p0.y}), {item.uvMax.x, item.uvMin.y}, {1, 0}},
                         {place(p1), item.uvMax, {1, 1}},
                         {place({p0.x, p1.y}), {item.uvMin.x, item.uvMax.y}, {0, 1}}};
    pushQuad(uiVertices, c, item.color, params);
  }
  // Draws the last batch, which no change of sprite has pushed out.
  flushUi(sprite, stats);
  glBindTexture(GL_TEXTURE_2D, 0);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
}

}  // namespace engine
