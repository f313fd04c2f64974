#include "scene3d/scene_renderer.h"

#include "scene3d/text_layout.h"

#include <QImage>
#include <QOpenGLShaderProgram>

#include <algorithm>
#include <cmath>

namespace scene3d {

namespace {

// Per instance: model-view-projection matrix (16), diffuse with opacity (4), emission (4).
constexpr int kInstanceFloats = 24;
constexpr GLsizei kInstanceStride = kInstanceFloats * sizeof(float);
constexpr int kSamples = 4;
constexpr size_t kCacheLimit = 256;       // cached meshes or textures before unused ones go
constexpr int64_t kUnusedFrames = 60;     // frames a mesh or texture may stay unused once over the limit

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

// A triangle covering the viewport, texture coordinates 0 … 1 over it.
const char* kFullScreenVertex = R"(#version 330 core
out vec2 vUV;
void main() {
  vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);
  vUV = p;
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
})";

// Keeps the part of each colour whose luminance (Rec. 709) is above the threshold.
const char* kBrightFragment = R"(#version 330 core
in vec2 vUV;
uniform sampler2D uImage;
uniform float uThreshold;
out vec4 fragColour;
void main() {
  vec3 c = texture(uImage, vUV).rgb;
  float l = dot(c, vec3(0.2126, 0.7152, 0.0722));
  fragColour = vec4(l > uThreshold ? c * ((l - uThreshold) / l) : vec3(0.0), 1.0);
})";

const char* kBlurFragment = R"(#version 330 core
in vec2 vUV;
uniform sampler2D uImage;
uniform vec2 uStep;
uniform int uRadius;
uniform float uSigma;
out vec4 fragColour;
void main() {
  vec3 sum = vec3(0.0);
  float weights = 0.0;
  for (int i = -uRadius; i <= uRadius; ++i) {
    float w = exp(-0.5 * float(i * i) / (uSigma * uSigma));
    sum += w * texture(uImage, vUV + float(i) * uStep).rgb;
    weights += w;
  }
  fragColour = vec4(sum / weights, 1.0);
})";

const char* kCompositeFragment = R"(#version 330 core
in vec2 vUV;
uniform sampler2D uScene;
uniform sampler2D uBloom;
uniform float uIntensity;
out vec4 fragColour;
void main() {
  vec3 glow = uIntensity > 0.0 ? uIntensity * texture(uBloom, vUV).rgb : vec3(0.0);
  fragColour = vec4(texture(uScene, vUV).rgb + glow, 1.0);
})";

std::unique_ptr<QOpenGLShaderProgram> program(const char* vertex, const char* fragment) {
  auto p = std::make_unique<QOpenGLShaderProgram>();
  p->addShaderFromSourceCode(QOpenGLShader::Vertex, vertex);
  p->addShaderFromSourceCode(QOpenGLShader::Fragment, fragment);
  p->link();
  return p;
}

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
  sceneProgram_ = program(kSceneVertex, kSceneFragment);
  uUseImage_ = sceneProgram_->uniformLocation("uUseImage");
  uLit_ = sceneProgram_->uniformLocation("uLit");
  brightProgram_ = program(kFullScreenVertex, kBrightFragment);
  blurProgram_ = program(kFullScreenVertex, kBlurFragment);
  compositeProgram_ = program(kFullScreenVertex, kCompositeFragment);
  glGenBuffers(1, &instanceBuffer_);
  glGenVertexArrays(1, &emptyVao_);
}

void SceneRenderer::release() {
  for (auto& [key, mesh] : meshes_) {
    glDeleteVertexArrays(1, &mesh.vao);
    glDeleteBuffers(1, &mesh.vertices);
    glDeleteBuffers(1, &mesh.indices);
  }
  meshes_.clear();
  for (auto& [key, t] : textTextures_) glDeleteTextures(1, &t.id);
  textTextures_.clear();
  for (auto& [key, t] : images_) glDeleteTextures(1, &t.id);
  images_.clear();
  releaseHDR();
  glDeleteBuffers(1, &instanceBuffer_);
  glDeleteVertexArrays(1, &emptyVao_);
  instanceBuffer_ = emptyVao_ = 0;
  sceneProgram_.reset();
  brightProgram_.reset();
  blurProgram_.reset();
  compositeProgram_.reset();
}

SceneRenderer::GpuMesh& SceneRenderer::meshOf(const TALVENShape& key) {
  auto [it, added] = meshes_.try_emplace(key);
  GpuMesh& gpu = it->second;
  gpu.lastFrame = frame_;
  if (!added) return gpu;
  const auto mesh = meshFor(key);
  std::vector<float> interleaved;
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
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.indices);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(mesh->indices.size() * sizeof(uint32_t)), mesh->indices.data(),
               GL_STATIC_DRAW);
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
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, rows.width(), rows.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, rows.constBits());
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
  if (const auto* text = std::get_if<TALVENTextShape>(&item.form.mesh)) {
    auto [it, added] = textTextures_.try_emplace(item.form.mesh);
    if (added) it->second.id = uploadTexture(textImage(*text), true);
    it->second.lastFrame = frame_;
    return it->second.id;
  }
  const std::string& path = item.material->diffuseImage;
  if (path.empty()) return 0;
  auto [it, added] = images_.try_emplace(path + (item.material->clampToEdge ? "\n1" : "\n0"));
  if (added) {
    const QImage image(QString::fromStdString(path));
    it->second.id = image.isNull() ? 0 : uploadTexture(image, item.material->clampToEdge);
  }
  it->second.lastFrame = frame_;
  return it->second.id;
}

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
    putColour(out + 20, m.emission, {0, 0, 0, 1}, 1, emissionScale);
  }
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(instanceData_.size() * sizeof(float)), instanceData_.data(), GL_STREAM_DRAW);

  sceneProgram_->bind();
  sceneProgram_->setUniformValue("uAmbient", float(ambient.x), float(ambient.y), float(ambient.z));
  sceneProgram_->setUniformValue("uImage", 0);
  glActiveTexture(GL_TEXTURE0);

  for (size_t first = 0; first < items.size();) {
    size_t end = first + 1;
    while (end < items.size() && drawTogether(items[first], items[end])) ++end;
    const DrawItem& item = items[first];
    const TALVENSceneMaterial& m = *item.material;
    GpuMesh& mesh = meshOf(item.form.mesh);
    if (mesh.count > 0) {
      const GLuint texture = textureOf(item);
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
      glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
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
  glDepthMask(GL_TRUE);
  sceneProgram_->release();
}

void SceneRenderer::render(const Scene& scene, const ViewProjection& camera, GLuint target, int width, int height) {
  ++frame_;
  const Camera& lens = camera.camera();
  const bool hdr = lens.wantsHDR;
  if (hdr) prepareHDR(width, height);
  glBindFramebuffer(GL_FRAMEBUFFER, hdr ? hdrMultisample_.fbo : target);
  glViewport(0, 0, width, height);
  const TALVENColor& bg = scene.background;
  glClearColor(float(bg.r), float(bg.g), float(bg.b), 1.0f);
  glClearDepth(1.0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_BLEND);
  // The frame stays opaque: alpha adds up towards 1 instead of thinning the background.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glCullFace(GL_BACK);
  glFrontFace(GL_CCW);

  const std::vector<DrawItem> items = drawList(*scene.root(), camera);
  drawItems(items, scene.ambientLight(), camera.projection() * camera.view());

  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  if (hdr) bloom(lens, target, width, height);
  evictUnused();
}

void SceneRenderer::prepareHDR(int width, int height) {
  if (width == hdrWidth_ && height == hdrHeight_ && hdrMultisample_.fbo) return;
  releaseHDR();
  hdrWidth_ = width, hdrHeight_ = height;
  GLint maxSamples = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
  const GLsizei samples = std::min<GLint>(kSamples, maxSamples);

  glGenFramebuffers(1, &hdrMultisample_.fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, hdrMultisample_.fbo);
  glGenRenderbuffers(1, &hdrMultisample_.colour);
  glBindRenderbuffer(GL_RENDERBUFFER, hdrMultisample_.colour);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA16F, width, height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, hdrMultisample_.colour);
  glGenRenderbuffers(1, &hdrMultisample_.depth);
  glBindRenderbuffer(GL_RENDERBUFFER, hdrMultisample_.depth);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, width, height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, hdrMultisample_.depth);

  const auto textureTarget = [this](Target& t, int w, int h) {
    glGenTextures(1, &t.colour);
    glBindTexture(GL_TEXTURE_2D, t.colour);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F, w, h, 0, GL_RGBA, GL_FLOAT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenFramebuffers(1, &t.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.colour, 0);
  };
  textureTarget(hdrResolved_, width, height);
  // The bloom works at half size: cheaper, and the blur hides it.
  textureTarget(bloomA_, std::max(1, width / 2), std::max(1, height / 2));
  textureTarget(bloomB_, std::max(1, width / 2), std::max(1, height / 2));
}

void SceneRenderer::releaseHDR() {
  for (Target* t : {&hdrMultisample_, &hdrResolved_, &bloomA_, &bloomB_}) {
    if (t->fbo) glDeleteFramebuffers(1, &t->fbo);
    if (t == &hdrMultisample_) {
      if (t->colour) glDeleteRenderbuffers(1, &t->colour);
      if (t->depth) glDeleteRenderbuffers(1, &t->depth);
    } else if (t->colour) {
      glDeleteTextures(1, &t->colour);
    }
    *t = Target{};
  }
  hdrWidth_ = hdrHeight_ = 0;
}

void SceneRenderer::bloom(const Camera& camera, GLuint target, int width, int height) {
  glBindFramebuffer(GL_READ_FRAMEBUFFER, hdrMultisample_.fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, hdrResolved_.fbo);
  glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindVertexArray(emptyVao_);
  glActiveTexture(GL_TEXTURE0);
  const int halfWidth = std::max(1, width / 2), halfHeight = std::max(1, height / 2);
  const bool bloomOn = camera.bloomIntensity > 0;
  if (bloomOn) {
    glViewport(0, 0, halfWidth, halfHeight);
    glBindFramebuffer(GL_FRAMEBUFFER, bloomA_.fbo);
    brightProgram_->bind();
    brightProgram_->setUniformValue("uImage", 0);
    brightProgram_->setUniformValue("uThreshold", float(camera.bloomThreshold));
    glBindTexture(GL_TEXTURE_2D, hdrResolved_.colour);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    // A Gaussian over the blur radius (in full-size pixels), horizontally then vertically.
    const int radius = std::clamp(int(std::lround(camera.bloomBlurRadius / 2)), 1, 64);
    blurProgram_->bind();
    blurProgram_->setUniformValue("uImage", 0);
    blurProgram_->setUniformValue("uRadius", radius);
    blurProgram_->setUniformValue("uSigma", float(std::max(radius / 2.0, 0.5)));
    glBindFramebuffer(GL_FRAMEBUFFER, bloomB_.fbo);
    blurProgram_->setUniformValue("uStep", 1.0f / float(halfWidth), 0.0f);
    glBindTexture(GL_TEXTURE_2D, bloomA_.colour);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindFramebuffer(GL_FRAMEBUFFER, bloomA_.fbo);
    blurProgram_->setUniformValue("uStep", 0.0f, 1.0f / float(halfHeight));
    glBindTexture(GL_TEXTURE_2D, bloomB_.colour);
    glDrawArrays(GL_TRIANGLES, 0, 3);
  }
  glViewport(0, 0, width, height);
  glBindFramebuffer(GL_FRAMEBUFFER, target);
  compositeProgram_->bind();
  compositeProgram_->setUniformValue("uScene", 0);
  compositeProgram_->setUniformValue("uBloom", 1);
  compositeProgram_->setUniformValue("uIntensity", bloomOn ? float(camera.bloomIntensity) : 0.0f);
  glBindTexture(GL_TEXTURE_2D, hdrResolved_.colour);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, bloomA_.colour);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindTexture(GL_TEXTURE_2D, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(0);
  compositeProgram_->release();
}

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
        if (entry.second.id) glDeleteTextures(1, &entry.second.id);
        return true;
      });
  };
  evictTextures(textTextures_);
  evictTextures(images_);
}

}  // namespace scene3d
