#pragma once
// Components: named objects in an ownership tree. An owner keeps the components it owns and
// frees them, the last created first, when it goes itself.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/api.h"
#include "platform/rtl/object.h"
#include "platform/rtl/types.h"

namespace rtl {

class TComponent;

// Frees a component in the platform's order: BeforeDestruction (OnDestroy) and then the
// components it owns go first, while the object is still whole; the object itself last.
struct PLATFORM_API ComponentDeleter {
  void operator()(TComponent* component) const noexcept;
};
template <class T>
using ComponentPtr = std::unique_ptr<T, ComponentDeleter>;

class PLATFORM_API TComponent : public TObject {
 public:
  // AOwner is recorded at once; use Create<T>(owner) so that the owner also keeps it.
  explicit TComponent(TComponent* AOwner);
  ~TComponent() override;
  const char* ClassName() const noexcept override { return "TComponent"; }

  TComponent* Owner() const { return owner_; }

  const String& Name() const { return name_; }
  // An empty name or an identifier unique under the owner (compared without regard to
  // letter case); EComponentError otherwise, and the name stays as it was.
  void SetName(const String& name);

  std::intptr_t Tag() const { return tag_; }
  void SetTag(std::intptr_t tag) { tag_ = tag; }

  int ComponentCount() const { return static_cast<int>(components_.size()); }
  // In creation order. EListError for an index outside 0 .. ComponentCount() - 1.
  TComponent* Components(int index) const;
  // This component's position in its owner's list; -1 without an owner.
  int ComponentIndex() const;
  // The directly owned component with that name (any letter case); nullptr when none.
  TComponent* FindComponent(StringView name) const;

  // Takes ownership. EComponentError when the component's name is already used here (the
  // component is then freed with the argument).
  void InsertComponent(ComponentPtr<TComponent> component);
  // Gives up ownership of a directly owned component without freeing it; empty when it is not
  // owned here.
  ComponentPtr<TComponent> RemoveComponent(TComponent* component);

  // Frees this component now through its owner. requires: an owner (an unowned component is
  // freed by its ComponentPtr; EComponentError otherwise) and that none of its own handlers is
  // running.
  void Free();

  // True from the start of freeing to the end.
  bool Destroying() const { return destroying_; }
  // True once construction, including AfterConstruction, has finished.
  bool Created() const { return created_; }

  // Runs after construction and insertion into the owner; forms and data modules fire
  // OnCreate here. An exception frees the component and reaches whoever created it.
  virtual void AfterConstruction();
  // Runs before anything is freed; forms and data modules fire OnDestroy here. Must not throw.
  virtual void BeforeDestruction();

 protected:
  // Frees the owned components, last created first.
  void DestroyComponents() noexcept;

 private:
  friend struct ComponentDeleter;
  template <class T, class... Args>
  friend T* Create(TComponent* AOwner, Args&&... args);
  template <class T, class... Args>
  friend ComponentPtr<T> CreateUnowned(Args&&... args);

  void FinishCreation();

  TComponent* owner_;
  String name_;
  std::intptr_t tag_ = 0;
  std::vector<ComponentPtr<TComponent>> components_;
  bool destroying_ = false;
  bool created_ = false;
};

// Creates a component owned by AOwner, which frees it. requires: AOwner not null.
// Exceptions of the constructor or of AfterConstruction (OnCreate) reach the caller and
// leave nothing behind.
template <class T, class... Args>
T* Create(TComponent* AOwner, Args&&... args);

// Creates a component that no owner frees; the returned pointer does.
template <class T, class... Args>
ComponentPtr<T> CreateUnowned(Args&&... args) {
  ComponentPtr<T> component(std::make_unique<T>(nullptr, std::forward<Args>(args)...).release());
  component->FinishCreation();
  return component;
}

// EComponentError: Create<T> was given no owner.
[[noreturn]] PLATFORM_API void RaiseMissingOwner();

template <class T, class... Args>
T* Create(TComponent* AOwner, Args&&... args) {
  if (AOwner == nullptr) RaiseMissingOwner();
  ComponentPtr<TComponent> component(std::make_unique<T>(AOwner, std::forward<Args>(args)...).release());
  T* created = static_cast<T*>(component.get());
  AOwner->InsertComponent(std::move(component));
  try {
    created->FinishCreation();
  } catch (...) {
    AOwner->RemoveComponent(created).reset();
    throw;
  }
  return created;
}

}  // namespace rtl
