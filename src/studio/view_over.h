#pragma once
// How the composition root hands a view the model built for it. Main thread only.

// A view over a model built for it, which goes when the view goes; services: what
// else the view takes.
template <class View, class Model, class... Services>
View* viewOver(Model* model, Services&... services) {
  auto* view = new View(*model, services...);
  model->setParent(view);
  return view;
}
