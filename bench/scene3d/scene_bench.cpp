// The 3D renderer and scene model under load. Needs an X server with OpenGL:
//   xvfb-run -a env QT_QPA_PLATFORM=xcb build/test/bench/scene3d/bench_scene3d
// Frame: balls lit by an ambient light with halos and number labels, drawn by
// the scene view at 800 × 600 with 4× multisampling, glFinish per frame. In
// the same run and context, each frame is followed by one bare instanced draw
// of the same spheres (every ball and halo: same mesh, places and sizes) with
// a trivial shader and no blending; `ratio` is frame time over bare time, so
// it shows what lighting, blending, sorting, labels and the scene walk add.
// The second argument 1 draws through the main view's lens (HDR with bloom,
// as the studio does up to 256 objects) against the same bare draw; 2 through
// the same lens with its bloom off. What each pass of the lens costs, by
// difference in the same run: 2 less 0 is the floating-point target with its
// resolve and the copy into the window, 1 less 2 the bloom (bright part and the
// two blur passes at half size). Through the lens each frame is also followed
// by the bare draw into a 4× multisampled half-float target like the lens'
// (`float_bare_ms`); `float_target` is that over the bare draw into the
// window: what the renderer's writing of floating-point samples alone costs,
// before any pass. Transaction: one animated transaction moving and scaling
// every ball, as a share of a 60 Hz frame (16.7 ms).
#include "scene3d/main_scene.h"
#include "scene3d/scene_view.h"
#include "scene3d/shape_mesh.h"
#include "scene3d/vec_math.h"
#include "support/qt_bench.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QOpenGLFunctions_3_3_Core>
#include <QOpenGLShaderProgram>

#include <chrono>
#include <cmath>
#include <numbers>

namespace {

using scene3d::Node;

constexpr int kWidth = 800, kHeight = 600;

struct Stage {
  std::shared_ptr<scene3d::Scene> scene = std::make_shared<scene3d::Scene>();
  std::shared_ptr<Node> camera = Node::make("camera");
  std::vector<std::shared_ptr<Node>> objects, balls;
};

enum class Lens { plain, hdrWithBloom, hdrWithoutBloom };

// `count` objects spread evenly over a sphere of radius 3 round the listener.
Stage makeStage(int count, Lens lens = Lens::plain) {
  Stage s;
  s.scene->background = {0.027, 0.023, 0.059, 1};
  s.camera->camera() = lens == Lens::plain ? scene3d::Camera{.zNear = 0.05, .zFar = 500} : scene3d::TALVENScene::lens();
  if (lens == Lens::hdrWithoutBloom) s.camera->camera()->bloomIntensity = 0;
  s.camera->setPosition({3.6, 2.8, 6.2});
  s.camera->lookAt({0, 0, 0});
  s.scene->root()->addChild(s.camera);
  auto light = Node::make("ambient");
  light->light() = scene3d::Light{{0.18, 0.18, 0.18, 1}, 1000};
  s.scene->root()->addChild(light);
  const double golden = std::numbers::pi * (3 - std::sqrt(5.0));
  for (int i = 0; i < count; ++i) {
    const double y = 1 - 2 * (i + 0.5) / count, r = std::sqrt(1 - y * y), a = golden * i;
    const TALVENColor colour{0.3 + 0.7 * (i % 7) / 6.0, 0.5, 1 - 0.7 * (i % 5) / 4.0, 1};
    auto object = Node::make("trk_" + std::to_string(i));
    object->setPosition(TALVENVec3{r * std::cos(a), y, r * std::sin(a)} * 3);

    TALVENSceneMaterial lit;
    lit.diffuse = colour;
    lit.emission = colour;
    lit.emissionIntensity = 0.8;
    auto ball = Node::make("ball");
    ball->setGeometry(std::make_shared<TALVENSceneGeometry>(TALVENSceneGeometry{TALVENSphereShape{0.18}, {lit}}));
    object->addChild(ball);

    TALVENSceneMaterial glass;
    glass.diffuse = colour;
    glass.lighting = TALVENLighting::constant;
    glass.writesToDepthBuffer = false;
    auto halo = Node::make("halo");
    halo->setGeometry(std::make_shared<TALVENSceneGeometry>(TALVENSceneGeometry{TALVENSphereShape{0.18}, {glass}}));
    halo->setOpacity(0.16);
    halo->setScale({1.5, 1.5, 1.5});
    object->addChild(halo);

    TALVENSceneMaterial white;
    white.diffuse = TALVENColor{1, 1, 1, 1};
    white.emission = TALVENColor{1, 1, 1, 1};
    white.lighting = TALVENLighting::constant;
    auto label = Node::make("label");
    label->setGeometry(std::make_shared<TALVENSceneGeometry>(TALVENSceneGeometry{
        TALVENTextShape{.text = std::to_string(i + 1), .fontSize = 1.4, .weight = TALVENFontWeight::semibold,
                        .flatness = 0.05},
        {white}}));
    const scene3d::Bounds box = scene3d::boundsOf(label->geometry()->shape);
    label->setPivot((box.min + box.max) * 0.5);
    label->setScale({0.16, 0.16, 0.16});
    label->setPosition({0, 0.42, 0});
    label->constraint() = scene3d::BillboardConstraint{};
    object->addChild(label);

    s.scene->root()->addChild(object);
    s.objects.push_back(object);
    s.balls.push_back(ball);
  }
  return s;
}

// The scene view with a frame drawn on demand, and the bare draw beside it.
class BenchView : public scene3d::SceneView, protected QOpenGLFunctions_3_3_Core {
 public:
  explicit BenchView(const Stage& stage) {
    setScene(stage.scene);
    setPointOfView(stage.camera);
    resize(kWidth, kHeight);
    show();
    QApplication::processEvents();
    makeCurrent();
    initializeOpenGLFunctions();
    prepareBare(stage);
  }
  ~BenchView() override {
    makeCurrent();
    glDeleteVertexArrays(1, &vao_);
    glDeleteBuffers(3, buffers_);
    glDeleteFramebuffers(1, &floatFbo_);
    glDeleteRenderbuffers(2, floatBuffers_);
    bare_.reset();
  }
  void frame() {
    paintGL();
    glFinish();
  }
  // The bare draw into the window, or with `floatTarget` into a 4× multisampled half-float buffer.
  void bareFrame(bool floatTarget = false) {
    glBindFramebuffer(GL_FRAMEBUFFER, floatTarget ? floatFbo_ : defaultFramebufferObject());
    glViewport(0, 0, kWidth, kHeight);
    glClearColor(0.027f, 0.023f, 0.059f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    bare_->bind();
    bare_->setUniformValue("uViewProjection", viewProjection_);
    glBindVertexArray(vao_);
    glDrawElementsInstanced(GL_TRIANGLES, count_, GL_UNSIGNED_INT, nullptr, instances_);
    glBindVertexArray(0);
    glFinish();
  }

 private:
  void prepareBare(const Stage& stage) {
    bare_ = std::make_unique<QOpenGLShaderProgram>();
    bare_->addShaderFromSourceCode(QOpenGLShader::Vertex, R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 2) in vec4 iPlace;
uniform mat4 uViewProjection;
void main() { gl_Position = uViewProjection * vec4(aPosition * iPlace.w + iPlace.xyz, 1.0); })");
    bare_->addShaderFromSourceCode(QOpenGLShader::Fragment, R"(#version 330 core
out vec4 fragColour;
void main() { fragColour = vec4(1.0, 0.5, 0.2, 1.0); })");
    bare_->link();
    const auto mesh = scene3d::meshFor(TALVENSphereShape{1});
    std::vector<float> places;
    for (const auto& object : stage.objects) {
      const TALVENVec3 p = object->position();
      for (const float radius : {0.18f, 0.18f * 1.5f}) places.insert(places.end(), {float(p.x), float(p.y), float(p.z), radius});
    }
    instances_ = GLsizei(places.size() / 4);
    count_ = GLsizei(mesh->indices.size());
    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    glGenBuffers(3, buffers_);
    glBindBuffer(GL_ARRAY_BUFFER, buffers_[0]);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(mesh->positions.size() * sizeof(float)), mesh->positions.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers_[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(mesh->indices.size() * sizeof(uint32_t)), mesh->indices.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, buffers_[2]);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(places.size() * sizeof(float)), places.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, 0, nullptr);
    glVertexAttribDivisor(2, 1);
    glBindVertexArray(0);

    glGenFramebuffers(1, &floatFbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, floatFbo_);
    glGenRenderbuffers(2, floatBuffers_);
    glBindRenderbuffer(GL_RENDERBUFFER, floatBuffers_[0]);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, 4, GL_RGBA16F, kWidth, kHeight);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, floatBuffers_[0]);
    glBindRenderbuffer(GL_RENDERBUFFER, floatBuffers_[1]);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, 4, GL_DEPTH24_STENCIL8, kWidth, kHeight);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, floatBuffers_[1]);

    const scene3d::ViewProjection camera(*stage.camera, {0, 0, kWidth, kHeight}, 0);
    const scene3d::Mat4 vp = camera.projection() * camera.view();
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) viewProjection_(r, c) = float(vp(r, c));
  }

  std::unique_ptr<QOpenGLShaderProgram> bare_;
  QMatrix4x4 viewProjection_;
  GLuint vao_ = 0, buffers_[3] = {}, floatFbo_ = 0, floatBuffers_[2] = {};
  GLsizei count_ = 0, instances_ = 0;
};

double seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

void Frame(benchmark::State& state) {
  const Lens lens = Lens(state.range(1));
  const Stage stage = makeStage(int(state.range(0)), lens);
  BenchView view(stage);
  view.frame();  // meshes and label textures are made once, before the clock runs
  view.bareFrame();
  const bool floatBare = lens != Lens::plain;
  if (floatBare) view.bareFrame(true);
  double frameTotal = 0, bareTotal = 0, floatBareTotal = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    view.frame();
    const auto t1 = std::chrono::steady_clock::now();
    view.bareFrame();
    const auto t2 = std::chrono::steady_clock::now();
    if (floatBare) view.bareFrame(true);
    frameTotal += seconds(t1 - t0);
    bareTotal += seconds(t2 - t1);
    floatBareTotal += seconds(std::chrono::steady_clock::now() - t2);
    state.SetIterationTime(seconds(t1 - t0));
  }
  const double n = double(state.iterations());
  state.counters["frame_ms"] = 1e3 * frameTotal / n;
  state.counters["bare_ms"] = 1e3 * bareTotal / n;
  state.counters["ratio"] = frameTotal / bareTotal;
  if (floatBare) {
    state.counters["float_bare_ms"] = 1e3 * floatBareTotal / n;
    state.counters["float_target"] = floatBareTotal / bareTotal;
  }
}
BENCHMARK(Frame)
    ->ArgNames({"balls", "hdr"})
    ->ArgsProduct({{256, 1024}, {0, 1, 2}})
    ->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3);

void Transaction(benchmark::State& state) {
  Stage stage = makeStage(int(state.range(0)));
  double phase = 0, total = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    phase += 0.01;
    {
      scene3d::Transaction tx(0.6 / 30);
      for (size_t i = 0; i < stage.objects.size(); ++i) {
        const TALVENVec3 p = stage.objects[i]->position();
        stage.objects[i]->setPosition({p.x, p.y + 0.001 * std::sin(phase + double(i)), p.z});
        const double size = 0.7 + 0.3 * std::sin(phase * 3 + double(i));
        stage.balls[i]->setScale({size, size, size});
      }
    }
    total += seconds(std::chrono::steady_clock::now() - t0);
  }
  state.counters["percent_of_60Hz_frame"] = 100 * 60 * total / double(state.iterations());
}
BENCHMARK(Transaction)->Arg(256)->Arg(1024)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return benchsupport::runQtBenchmarks(argc, argv); }
