#include "platform/rtl/component.h"

#include <algorithm>
#include <string>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/utf.h"

namespace rtl {

namespace {

bool IsIdentifierStart(Char c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_'; }
bool IsIdentifierPart(Char c) { return IsIdentifierStart(c) || (c >= u'0' && c <= u'9'); }

// Component names are ASCII identifiers, so SameText compares them completely.
bool IsValidIdentifier(StringView name) {
  return !name.empty() && IsIdentifierStart(name.front()) &&
         std::all_of(name.begin() + 1, name.end(), IsIdentifierPart);
}

}  // namespace

void ComponentDeleter::operator()(TComponent* component) const noexcept {
  if (component == nullptr) return;
  component->destroying_ = true;
  component->BeforeDestruction();
  component->DestroyComponents();
  delete component;
}

TComponent::TComponent(TComponent* AOwner) : owner_(AOwner) {}

TComponent::~TComponent() {
  destroying_ = true;
  DestroyComponents();
}

void TComponent::SetName(const String& name) {
  if (name == name_) return;
  if (!name.empty() && !IsValidIdentifier(name)) {
    throw EComponentError(u"'" + name + u"' is not a valid component name");
  }
  if (!name.empty() && owner_ != nullptr) {
    const TComponent* existing = owner_->FindComponent(name);
    if (existing != nullptr && existing != this) {
      throw EComponentError(u"A component named " + name + u" already exists");
    }
  }
  name_ = name;
}

TComponent* TComponent::Components(int index) const {
  if (index < 0 || index >= ComponentCount()) {
    throw EListError(u"List index out of bounds (" + FromUtf8(std::to_string(index)) + u")");
  }
  return components_[static_cast<std::size_t>(index)].get();
}

int TComponent::ComponentIndex() const {
  if (owner_ == nullptr) return -1;
  const auto& siblings = owner_->components_;
  for (std::size_t i = 0; i < siblings.size(); ++i) {
    if (siblings[i].get() == this) return static_cast<int>(i);
  }
  return -1;
}

TComponent* TComponent::FindComponent(StringView name) const {
  if (name.empty()) return nullptr;
  for (const auto& component : components_) {
    if (SameText(component->name_, name)) return component.get();
  }
  return nullptr;
}

void TComponent::InsertComponent(ComponentPtr<TComponent> component) {
  if (!component) return;
  if (!component->name_.empty()) {
    const TComponent* existing = FindComponent(component->name_);
    if (existing != nullptr && existing != component.get()) {
      throw EComponentError(u"A component named " + component->name_ + u" already exists");
    }
  }
  component->owner_ = this;
  components_.push_back(std::move(component));
}

ComponentPtr<TComponent> TComponent::RemoveComponent(TComponent* component) {
  auto it = std::find_if(components_.begin(), components_.end(),
                         [component](const auto& c) { return c.get() == component; });
  if (it == components_.end()) return nullptr;
  ComponentPtr<TComponent> removed = std::move(*it);
  components_.erase(it);
  removed->owner_ = nullptr;
  return removed;
}

void TComponent::Free() {
  if (owner_ == nullptr) {
    throw EComponentError(u"A component without an owner is freed by the pointer that holds it");
  }
  ComponentPtr<TComponent> self = owner_->RemoveComponent(this);
  self.reset();
}

void TComponent::AfterConstruction() {}

void TComponent::BeforeDestruction() {}

void TComponent::DestroyComponents() noexcept {
  while (!components_.empty()) {
    ComponentPtr<TComponent> last = std::move(components_.back());
    components_.pop_back();
    last.reset();
  }
}

void TComponent::FinishCreation() {
  AfterConstruction();
  created_ = true;
}

void RaiseMissingOwner() {
  throw EComponentError(u"Create needs an owner; CreateUnowned makes a component without one");
}

}  // namespace rtl
