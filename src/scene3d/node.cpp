/*
 * Maintains a tree in which parents own their children and children point back with a raw pointer,
 * kept in step by addChild, removeFromParent and the destructor. Position, scale and opacity each
 * have a final value and an optional glide, and the presented values prefer the glide. Actions
 * write the opacity directly and move only when advanceActions is called.
 */
#include "scene3d/node.h"

#include "scene3d/scene_clock.h"
#include "scene3d/vec_math.h"

#include <algorithm>
#include <cassert>

namespace scene3d {

namespace {

// Sets `value` to `target`, gliding from what is shown now when a transaction asks for it.
template <class T>
void glideTo(std::optional<Gliding<T>>& glide, T& value, T target) {
  if (const auto tx = Transaction::current()) {
    // A glide under way is continued from where it stands at the transaction's start, so a new
    // target causes no jump. `value` must be read before it is overwritten below.
    const T from = glide ? glide->at(tx->start_s) : value;
    glide = Gliding<T>{from, target, tx->start_s, tx->duration_s};
  } else {
    // A glide left in place would go on hiding the new value from the presented getters.
    glide.reset();
  }
  value = target;
}

}  // namespace

std::shared_ptr<Node> Node::make(std::string name) { return std::shared_ptr<Node>(new Node(std::move(name))); }

Node::Node(std::string name) : name_(std::move(name)) {}

Node::~Node() {
  // Children held elsewhere outlive this node and must not keep a dangling parent.
  for (const auto& child : children_) child->parent_ = nullptr;
}

void Node::addChild(std::shared_ptr<Node> child) {
  if (!child) return;
  // A node under itself would make the tree a loop.
  for (const Node* up = this; up; up = up->parent_)
    if (up == child.get()) {
      assert(!"a node cannot be added under itself");
      return;
    }
  // `child` is held by value, so the node survives its old parent letting go.
  child->removeFromParent();
  child->parent_ = this;
  children_.push_back(std::move(child));
}

void Node::removeFromParent() {
  if (!parent_) return;
  auto& siblings = parent_->children_;
  const auto it = std::find_if(siblings.begin(), siblings.end(), [this](const auto& n) { return n.get() == this; });
  parent_ = nullptr;
  if (it != siblings.end()) siblings.erase(it);  // may release this node: nothing may follow
}

std::shared_ptr<Node> Node::find(std::string_view wanted) {
  if (name_ == wanted) return shared_from_this();
  for (const auto& child : children_)
    if (auto found = child->find(wanted)) return found;
  return nullptr;
}

void Node::setPosition(TALVENVec3 position) { glideTo(positionGlide_, position_, position); }
void Node::setScale(TALVENVec3 scale) { glideTo(scaleGlide_, scale_, scale); }
void Node::setOpacity(double opacity) { glideTo(opacityGlide_, opacity_, opacity); }

TALVENVec3 Node::presentedPosition(double now) const { return positionGlide_ ? positionGlide_->at(now) : position_; }
TALVENVec3 Node::presentedScale(double now) const { return scaleGlide_ ? scaleGlide_->at(now) : scale_; }
double Node::presentedOpacity(double now) const { return opacityGlide_ ? opacityGlide_->at(now) : opacity_; }

void Node::lookAt(TALVENVec3 point, TALVENVec3 worldUp, TALVENVec3 localFront) {
  const TALVENVec3 direction = point - position_;
  // A point at the node's own position gives no direction, so the old angles stay.
  if (length(direction) == 0) return;
  eulerAngles_ = eulerAnglesOf(lookRotation(direction, worldUp, localFront));
}

void Node::runAction(const Action& action, std::string key) {
  // Actions without a key replace nothing and run side by side.
  if (!key.empty()) removeAction(key);
  actions_.push_back({std::move(key), action, sceneClockNow(), std::vector<std::optional<double>>(action.steps().size())});
}

void Node::removeAction(std::string_view key) {
  std::erase_if(actions_, [key](const Running& r) { return r.key == key; });
}

void Node::removeAllActions() { actions_.clear(); }

void Node::advanceActions(double now) {
  for (Running& r : actions_) {
    const double elapsed = now - r.start_s;
    double stepStart = 0;
    for (size_t i = 0; i < r.action.steps().size(); ++i) {
      const Action::Step& step = r.action.steps()[i];
      if (elapsed < stepStart) break;
      if (step.fadeTo) {
        // Taken when the step is first reached, so a fade starts from where the one before it
        // ended.
        if (!r.fadeFrom[i]) r.fadeFrom[i] = opacity_;
        // Steps of 1 s and 2 s at 2 s elapsed give t = 1 and then 0.5, so a late frame still
        // finishes the earlier step. A zero duration jumps to the end without dividing.
        const double t = step.duration_s > 0 ? std::min((elapsed - stepStart) / step.duration_s, 1.0) : 1.0;
        opacityGlide_.reset();
        opacity_ = *r.fadeFrom[i] + (*step.fadeTo - *r.fadeFrom[i]) * t;
      }
      stepStart += step.duration_s;
    }
  }
  // Done after the loop, so an ending action has already applied its last opacity.
  std::erase_if(actions_, [now](const Running& r) { return now - r.start_s >= r.action.duration_s(); });
}

}  // namespace scene3d
