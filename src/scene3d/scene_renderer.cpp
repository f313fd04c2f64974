/*
 * Draws a scene tree with OpenGL, straight into the target or by way of an HDR buffer. render()
 * turns the tree into a list of items; drawItems uploads the instance data of the whole list at
 * once and makes one instanced call for each run of neighbours that can be drawn together. Meshes
 * and textures are made on first use, stamped with the frame number and dropped by evictUnused
 * once the caches are large. The context must be current throughout, with initialize() before the
 * first render() and release() at the end.
 */
#include "scene3d/scene_renderer.h"

#include "scene3d/shader_program.h"
#include "scene3d/text_layout.h"

#include <QImage>
#include <QOpenGLShaderProgram>

#include <algorithm>

namespace scene3d {

namespace {

// Per instance: model-view-projection matrix (16), diffuse with opacity (4), emission (4).
constexpr int kInstanceFloats = 24;
// 24 floats of 4 bytes: 96 bytes from one instance to the next.
constexpr GLsizei kInstanceStride = kInstanceFloats * sizeof(float);
constexpr size_t kCacheLimit = 256;    // cached meshes or textures before unused ones go
constexpr int64_t kUnusedFrames = 60;  // frames a mesh or texture may stay unused once over the limit

// The mat4 takes up four locations, 2 to 5, one per column, so the colours start at 6. meshOf and
// drawItems use the same numbers and must change along with these.
const char* kSceneVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUV;
layout(location = 2) in mat4 iPlace;
layout(location = 6) in vec4 iDiffuse;
layout(location = 7) in vec4 iEmission;
out vec2 vUV;
flat out vec4 vDiffuse;
flat out vec4 vEmission;
void main() {
  gl_Position = iPlace * vec4(aPosition, 1.0);
  vUV = aUV;
  vDiffuse = iDiffuse;
  vEmission = iEmission;
})";

// Lit: diffuse under the ambient light plus emission. Constant: the diffuse
// colour as given plus emission.
const char* kSceneFragment = R"(#version 330 core
in vec2 vUV;
flat in vec4 vDiffuse;
flat in vec4 vEmission;
uniform sampler2D uImage;
uniform bool uUseImage;
uniform bool uLit;
uniform vec3 uAmbient;
out vec4 fragColour;
void main() {
  vec4 base = vDiffuse;
  if (uUseImage) base *= texture(uImage, vUV);
  if (base.a < 0.002) discard;
  vec3 rgb = (uLit ? base.rgb * uAmbient : base.rgb) + vEmission.rgb;
  fragColour = vec4(rgb, base.a);
})";

// Alpha and rgb have separate factors because opacity thins the diffuse colour through its alpha,
// while emission is added in the fragment shader and has to be scaled in its rgb.
void putColour(float* out, const std::optional<TALVENColor>& colour, TALVENColor fallback, double alphaFactor,
               double rgbFactor) {
  const TALVENColor c = colour.value_or(fallback);
  out[0] = float(c.r * rgbFactor);
  out[1] = float(c.g * rgbFactor);
  out[2] = float(c.b * rgbFactor);
  out[3] = float(c.a * alphaFactor);
}

}  // namespace

SceneRenderer::SceneRenderer() = default;
SceneRenderer::~SceneRenderer() = default;

void SceneRenderer::initialize() {
  initializeOpenGLFunctions();
  sceneProgram_ = shaderProgram(kSceneVertex, kSceneFragment);
  // These two are set anew for each run of items, so their locations are looked up once here.
  uUseImage_ = sceneProgram_->uniformLocation("uUseImage");
  uLit_ = sceneProgram_->uniformLocation("uLit");
  glGenBuffers(1, &instanceBuffer_);
  hdr_.initialize();
}

// Empties the maps together with the GL objects, so that a later initialize() does not start with
// names that no longer exist.
void SceneRenderer::release() {
  for (auto& [key, mesh] : meshes_) {
    glDeleteVertexArrays(1, &mesh.vao);
    glDeleteBuffers(1, &mesh.vertices);
    glDeleteBuffers(1, &mesh.indices);
  }
  meshes_.clear();
  for (auto& [key, t] : textTextures_) glDeleteTextures(1, &t.id);
  textTextures_.clear();
  // An image that failed to load has id 0, which glDeleteTextures ignores.
  for (auto& [key, t] : images_) glDeleteTextures(1, &t.id);
  images_.clear();
  hdr_.release();
  glDeleteBuffers(1, &instanceBuffer_);
  instanceBuffer_ = 0;
  sceneProgram_.reset();
}

SceneRenderer::GpuMesh& SceneRenderer::meshOf(const TALVENShape& key) {
  auto [it, added] = meshes_.try_emplace(key);
  GpuMesh& gpu = it->second;
  // Stamped on a cache hit too, so a mesh drawn in this frame is not stale when evictUnused runs.
  gpu.lastFrame = frame_;
  if (!added) return gpu;
  const auto mesh = meshFor(key);
  std::vector<float> interleaved;
  // Three position floats and two texture floats per vertex: 72 position floats are 24 vertices
  // and give 120 floats.
  interleaved.reserve(mesh->positions.size() / 3 * 5);
  for (size_t v = 0; v < mesh->positions.size() / 3; ++v) {
    interleaved.insert(interleaved.end(), mesh->positions.begin() + std::ptrdiff_t(3 * v),
                       mesh->positions.begin() + std::ptrdiff_t(3 * v + 3));
    interleaved.insert(interleaved.end(), mesh->uvs.begin() + std::ptrdiff_t(2 * v),
                       mesh->uvs.begin() + std::ptrdiff_t(2 * v + 2));
  }
  glGenVertexArrays(1, &gpu.vao);
  glBindVertexArray(gpu.vao);
  glGenBuffers(1, &gpu.vertices);
  glBindBuffer(GL_ARRAY_BUFFER, gpu.vertices);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(interleaved.size() * sizeof(float)), interleaved.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 5 * sizeof(float), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 5 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
  glGenBuffers(1, &gpu.indices);
  // The vertex array remembers the index buffer, so this must be bound while the array is;
  // drawItems later binds the array alone.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.indices);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(mesh->indices.size() * sizeof(uint32_t)), mesh->indices.data(),
               GL_STATIC_DRAW);
  // Attributes 2 to 7 move on once per instance, not per vertex. Their pointers are left to
  // drawItems, since the offset into the instance buffer differs from run to run.
  for (GLuint k = 2; k < 8; ++k) {
    glEnableVertexAttribArray(k);
    glVertexAttribDivisor(k, 1);
  }
  glBindVertexArray(0);
  gpu.count = GLsizei(mesh->indices.size());
  gpu.lines = mesh->lines;
  return gpu;
}

GLuint SceneRenderer::uploadTexture(const QImage& image, bool clampToEdge) {
  // OpenGL's first row is the bottom one.
  const QImage rows = image.convertToFormat(QImage::Format_RGBA8888).mirrored();
  GLuint id = 0;
  glGenTextures(1, &id);
  glBindTexture(GL_TEXTURE_2D, id);
  // Four bytes per pixel keep each row on the 4-byte alignment that OpenGL expects by default.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, rows.width(), rows.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, rows.constBits());
  // The minifying filter set below reads the smaller levels; without them the texture would be
  // incomplete and sample as black.
  glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  const GLint wrap = clampToEdge ? GL_CLAMP_TO_EDGE : GL_REPEAT;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  return id;
}

// The image an item draws with, 0 for none (an image that does not load draws the colour alone).
GLuint SceneRenderer::textureOf(const DrawItem& item) {
  // Text is drawn with an image of its letters, cached by the shape; the material's own image is
  // not looked at.
  if (const auto* text = std::get_if<TALVENTextShape>(&item.form.mesh)) {
    auto [it, added] = textTextures_.try_emplace(item.form.mesh);
    if (added) it->second.id = uploadTexture(textImage(*text), true);
    it->second.lastFrame = frame_;
    return it->second.id;
  }
  const std::string& path = item.material->diffuseImage;
  if (path.empty()) return 0;
  // Wrapping is stored in the texture, so one picture used with both modes needs two. The ending
  // after the line break keeps their keys apart.
  auto [it, added] = images_.try_emplace(path + (item.material->clampToEdge ? "\n1" : "\n0"));
  if (added) {
    const QImage image(QString::fromStdString(path));
    // The 0 of a failed load is cached as well, so the file is not tried again on every frame.
    it->second.id = image.isNull() ? 0 : uploadTexture(image, item.material->clampToEdge);
  }
  it->second.lastFrame = frame_;
  return it->second.id;
}

// Keeps the order of the list and joins neighbours only: if A and B cannot be drawn together, A A
// B A takes three calls, not two.
void SceneRenderer::drawItems(const std::vector<DrawItem>& items, TALVENVec3 ambient, const Mat4& viewProjection) {
  instanceData_.resize(items.size() * kInstanceFloats);
  for (size_t i = 0; i < items.size(); ++i) {
    const DrawItem& item = items[i];
    float* out = instanceData_.data() + i * kInstanceFloats;
    // The whole transform per instance: the vertex shader does one product, not two.
    const Mat4 place = viewProjection * item.world;
    for (int k = 0; k < 16; ++k) out[k] = float(place.m[size_t(k)]);
    const TALVENSceneMaterial& m = *item.material;
    putColour(out + 16, m.diffuse, {1, 1, 1, 1}, item.opacity, 1);
    // Emission adds light: its alpha and intensity scale it.
    const double emissionScale = m.emission ? m.emission->a * m.emissionIntensity : 0;
    // A cyan speaker at rest has alpha 1 and intensity 0.05, so its red of 0.36 goes out as 0.018.
    putColour(out + 20, m.emission, {0, 0, 0, 1}, 1, emissionScale);
  }
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
  // Giving the buffer new storage each time lets the driver avoid waiting for draws that still
  // read the old data.
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(instanceData_.size() * sizeof(float)), instanceData_.data(), GL_STREAM_DRAW);

  sceneProgram_->bind();
  sceneProgram_->setUniformValue("uAmbient", float(ambient.x), float(ambient.y), float(ambient.z));
  sceneProgram_->setUniformValue("uImage", 0);
  glActiveTexture(GL_TEXTURE0);

  for (size_t first = 0; first < items.size();) {
    size_t end = first + 1;
    while (end < items.size() && drawTogether(items[first], items[end])) ++end;
    const DrawItem& item = items[first];
    // An opaque item's alpha is 1, so blending would give its own colour: left
    // off, the target is not read back under it (a float target's dearest part).
    if (first == 0 || item.transparent != items[first - 1].transparent) {
      if (item.transparent) {
        glEnable(GL_BLEND);
      } else {
        glDisable(GL_BLEND);
      }
    }
    const TALVENSceneMaterial& m = *item.material;
    GpuMesh& mesh = meshOf(item.form.mesh);
    // An empty mesh draws nothing, but its run is still stepped over at the end of the loop.
    if (mesh.count > 0) {
      const GLuint texture = textureOf(item);
      // Bound after textureOf, which leaves a texture bound only when it has just uploaded one.
      glBindTexture(GL_TEXTURE_2D, texture);
      sceneProgram_->setUniformValue(uUseImage_, texture != 0);
      sceneProgram_->setUniformValue(uLit_, m.lighting == TALVENLighting::shaded);
      if (m.doubleSided || mesh.lines) {
        glDisable(GL_CULL_FACE);
      } else {
        glEnable(GL_CULL_FACE);
      }
      glPolygonMode(GL_FRONT_AND_BACK, m.fillMode == TALVENFillMode::lines ? GL_LINE : GL_FILL);
      glDepthMask(m.writesToDepthBuffer ? GL_TRUE : GL_FALSE);
      glBindVertexArray(mesh.vao);
      // When meshOf builds a mesh it leaves that mesh's vertex buffer bound, and
      // glVertexAttribPointer records whichever buffer is bound at the call.
      glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
      // The run's start in bytes: a run beginning at item 10 reads from byte 960. Shifting the
      // pointers this way lets instance 0 of each call be the run's first item.
      const size_t base = first * kInstanceStride;
      for (GLuint column = 0; column < 4; ++column)
        glVertexAttribPointer(2 + column, 4, GL_FLOAT, GL_FALSE, kInstanceStride,
                              reinterpret_cast<void*>(base + column * 4 * sizeof(float)));
      glVertexAttribPointer(6, 4, GL_FLOAT, GL_FALSE, kInstanceStride, reinterpret_cast<void*>(base + 16 * sizeof(float)));
      glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, kInstanceStride, reinterpret_cast<void*>(base + 20 * sizeof(float)));
      glDrawElementsInstanced(mesh.lines ? GL_LINES : GL_TRIANGLES, mesh.count, GL_UNSIGNED_INT, nullptr,
                              GLsizei(end - first));
    }
    first = end;
  }
  glBindVertexArray(0);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  // glClear obeys the depth mask, so with writes left off the next frame's depth would not be
  // cleared.
  glDepthMask(GL_TRUE);
  sceneProgram_->release();
}

void SceneRenderer::render(const Scene& scene, const ViewProjection& camera, GLuint target, int width, int height) {
  ++frame_;
  const Camera& lens = camera.camera();
  const bool hdr = lens.wantsHDR;
  // With HDR the scene goes into the buffer that begin() returns, and finish() carries it to the
  // target after the items are drawn.
  glBindFramebuffer(GL_FRAMEBUFFER, hdr ? hdr_.begin(width, height) : target);
  glViewport(0, 0, width, height);
  const TALVENColor& bg = scene.background;
  glClearColor(float(bg.r), float(bg.g), float(bg.b), 1.0f);
  glClearDepth(1.0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  // Equal depth passes, so of two surfaces in the same place the later one in the list is drawn
  // over the earlier.
  glDepthFunc(GL_LEQUAL);
  // The frame stays opaque: alpha adds up towards 1 instead of thinning the background.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glCullFace(GL_BACK);
  glFrontFace(GL_CCW);

  const std::vector<DrawItem> items = drawList(*scene.root(), camera);
  drawItems(items, scene.ambientLight(), camera.projection() * camera.view());

  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  if (hdr) hdr_.finish(lens, target);
  evictUnused();
}

// Both conditions must hold: up to 256 entries nothing goes, however old. Above that, an entry
// last drawn in frame 100 goes at the end of frame 161 at the earliest, and a cache whose entries
// are all in use stays above the limit.
void SceneRenderer::evictUnused() {
  const auto stale = [this](const auto& entry) { return frame_ - entry.second.lastFrame > kUnusedFrames; };
  if (meshes_.size() > kCacheLimit)
    std::erase_if(meshes_, [&](auto& entry) {
      if (!stale(entry)) return false;
      glDeleteVertexArrays(1, &entry.second.vao);
      glDeleteBuffers(1, &entry.second.vertices);
      glDeleteBuffers(1, &entry.second.indices);
      return true;
    });
  const auto evictTextures = [&](auto& map) {
    if (map.size() > kCacheLimit)
      std::erase_if(map, [&](auto& entry) {
        if (!stale(entry)) return false;
        // Dropping the entry of an image that failed to load also means that the file is tried
        // again if it is drawn later.
        if (entry.second.id) glDeleteTextures(1, &entry.second.id);
        return true;
      });
  };
  evictTextures(textTextures_);
  evictTextures(images_);
}

}  // namespace scene3d
