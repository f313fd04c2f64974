#pragma once
// A linked shader program from GLSL sources; needs the GL context current.
#include <QOpenGLShaderProgram>

#include <memory>

namespace scene3d {

std::unique_ptr<QOpenGLShaderProgram> shaderProgram(const char* vertexSource, const char* fragmentSource);

}  // namespace scene3d
