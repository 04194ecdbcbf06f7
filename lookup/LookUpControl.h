#pragma once
// What the lookup dialog needs of the control that asked for a lookup: its name for messages,
// the lookup-query field it wants, and where the chosen row's value of that field goes.
#include "platform/rtl/types.h"

class TLookUpControl {
 public:
  TLookUpControl() = default;
  TLookUpControl(const TLookUpControl&) = delete;
  TLookUpControl& operator=(const TLookUpControl&) = delete;
  virtual ~TLookUpControl() = default;

  // The control's component name.
  virtual const rtl::String& Name() const = 0;
  // A field name of the lookup query, possibly with blanks around it; empty: none wanted.
  virtual rtl::String LookUpField() const = 0;
  virtual rtl::String LookUpValue() const = 0;
  virtual void SetLookUpValue(const rtl::String& value) = 0;
};
