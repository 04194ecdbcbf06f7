#include "platform/rtl/component.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf.h"
#include "platform/vcl/application.h"
#include "platform/vcl/data_module.h"
#include "platform/vcl/exceptions.h"
#include "platform/vcl/form.h"
#include "vcl/recording_presenter.h"

using namespace vcl;

namespace {

// Writes its name into a shared log when it goes.
class Tracked : public rtl::TComponent {
 public:
  Tracked(rtl::TComponent* AOwner, std::vector<std::string>& log, std::string label)
      : rtl::TComponent(AOwner), log_(log), label_(std::move(label)) {}
  ~Tracked() override { log_.push_back(label_); }

 private:
  // The vector belongs to the test and must outlive the component, whose destructor writes to it.
  std::vector<std::string>& log_;
  std::string label_;
};

}  // namespace

TEST(Component, OwnerFreesItsComponentsLastCreatedFirst) {
  std::vector<std::string> log;
  {
    auto owner = rtl::CreateUnowned<rtl::TComponent>();
    rtl::Create<Tracked>(owner.get(), log, "a");
    auto* b = rtl::Create<Tracked>(owner.get(), log, "b");
    rtl::Create<Tracked>(b, log, "b.child");
    rtl::Create<Tracked>(owner.get(), log, "c");
    EXPECT_EQ(owner->ComponentCount(), 3);
    EXPECT_EQ(b->Owner(), owner.get());
    EXPECT_EQ(b->ComponentIndex(), 1);
  }
  EXPECT_EQ(log, (std::vector<std::string>{"c", "b.child", "b", "a"}));
}

TEST(Component, FreeLeavesTheOwnerAndTheOthersInOrder) {
  std::vector<std::string> log;
  auto owner = rtl::CreateUnowned<rtl::TComponent>();
  rtl::Create<Tracked>(owner.get(), log, "a");
  auto* b = rtl::Create<Tracked>(owner.get(), log, "b");
  rtl::Create<Tracked>(owner.get(), log, "c");
  b->Free();
  EXPECT_EQ(log, (std::vector<std::string>{"b"}));
  ASSERT_EQ(owner->ComponentCount(), 2);
  EXPECT_EQ(owner->Components(1)->ComponentIndex(), 1);
  EXPECT_THROW(owner->Components(2), rtl::EListError);
  EXPECT_THROW(owner->Free(), rtl::EComponentError);  // no owner: its pointer frees it
}

TEST(Component, FindComponentIgnoresLetterCaseAndLooksOnlyOneLevelDown) {
  auto owner = rtl::CreateUnowned<rtl::TComponent>();
  auto* child = rtl::Create<rtl::TComponent>(owner.get());
  child->SetName(u"BitBtnAcepta");
  rtl::Create<rtl::TComponent>(child)->SetName(u"Inner");
  EXPECT_EQ(owner->FindComponent(u"bitbtnacepta"), child);
  EXPECT_EQ(owner->FindComponent(u"Inner"), nullptr);
  EXPECT_EQ(owner->FindComponent(u""), nullptr);
}

TEST(Component, NamesMustBeIdentifiersUniqueUnderTheOwner) {
  auto owner = rtl::CreateUnowned<rtl::TComponent>();
  auto* first = rtl::Create<rtl::TComponent>(owner.get());
  auto* second = rtl::Create<rtl::TComponent>(owner.get());
  first->SetName(u"LblInfo");
  try {
    second->SetName(u"LBLINFO");
    FAIL() << "duplicate accepted";
  } catch (const rtl::EComponentError& e) {
    EXPECT_EQ(e.Message(), u"A component named LBLINFO already exists");
  }
  EXPECT_EQ(second->Name(), u"");
  for (const char16_t* bad : {u"1abc", u"a b", u"Año", u"a-b"}) {
    EXPECT_THROW(second->SetName(bad), rtl::EComponentError) << rtl::ToUtf8(bad);
  }
  second->SetName(u"_x1");
  first->SetName(u"");  // an empty name is always allowed
  second->SetName(u"");
}

TEST(Component, RemovedComponentCanMoveToAnotherOwner) {
  auto first = rtl::CreateUnowned<rtl::TComponent>();
  auto second = rtl::CreateUnowned<rtl::TComponent>();
  auto* moving = rtl::Create<rtl::TComponent>(first.get());
  moving->SetName(u"Moving");
  second->InsertComponent(first->RemoveComponent(moving));
  EXPECT_EQ(first->ComponentCount(), 0);
  EXPECT_EQ(moving->Owner(), second.get());
  EXPECT_EQ(second->FindComponent(u"Moving"), moving);
  EXPECT_EQ(first->RemoveComponent(moving), nullptr);
}

TEST(Component, CreateNeedsAnOwner) {
  EXPECT_THROW(rtl::Create<rtl::TComponent>(nullptr), rtl::EComponentError);
}

namespace {

class FailingModule : public TDataModule {
 public:
  FailingModule(rtl::TComponent* AOwner, std::vector<std::string>& log) : TDataModule(AOwner) {
    rtl::Create<Tracked>(this, log, "query");
    OnCreate = [](rtl::TObject*) { throw rtl::EDatabaseError(u"no server"); };
    OnDestroy = [&log](rtl::TObject*) { log.push_back("OnDestroy"); };
  }
};

class LoggingModule : public TDataModule {
 public:
  LoggingModule(rtl::TComponent* AOwner, std::vector<std::string>& log) : TDataModule(AOwner), log_(log) {
    rtl::Create<Tracked>(this, log, "query");
    OnCreate = [this](rtl::TObject* sender) {
      // By then the module already sits in its owner's list.
      log_.push_back(sender == this && ComponentIndex() == 0 ? "OnCreate in owner" : "OnCreate");
    };
    OnDestroy = [this](rtl::TObject*) {
      log_.push_back("OnDestroy with " + std::to_string(ComponentCount()) + " components");
      throw rtl::Exception(u"close failed");
    };
  }
  ~LoggingModule() override { log_.push_back("destructor"); }

 private:
  std::vector<std::string>& log_;
};

}  // namespace

TEST(Component, ErrorOfOnCreateReachesTheCreatorAndLeavesNothingBehind) {
  std::vector<std::string> log;
  auto owner = rtl::CreateUnowned<rtl::TComponent>();
  EXPECT_THROW(rtl::Create<FailingModule>(owner.get(), log), rtl::EDatabaseError);
  EXPECT_EQ(owner->ComponentCount(), 0);
  EXPECT_EQ(log, (std::vector<std::string>{"OnDestroy", "query"}));
}

TEST(Component, OnDestroyRunsWhileTheOwnedComponentsStillExist) {
  vcl_test::RecordingPresenter presenter;
  std::vector<std::string> log;
  auto owner = rtl::CreateUnowned<rtl::TComponent>();
  rtl::Create<LoggingModule>(owner.get(), log)->Free();
  EXPECT_EQ(log, (std::vector<std::string>{"OnCreate in owner", "OnDestroy with 1 components", "query",
                                           "destructor"}));
  // An error while closing goes to the error display; freeing goes on.
  ASSERT_EQ(presenter.errors.size(), 1u);
  EXPECT_EQ(presenter.errors[0].message, u"close failed");
}

TEST(Component, FormsOwnedByTheApplicationComeFromCreateForm) {
  TForm* form = nullptr;
  Application()->CreateForm(form);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->Owner(), Application());
  EXPECT_FALSE(form->Visible());
  // The application outlives the test, so the form is freed here and not left in its list.
  form->Free();
}
