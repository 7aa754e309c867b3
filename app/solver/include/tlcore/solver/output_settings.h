// The application's single owner of the library's output formats: applies each setting and tells
// the registered delegates about every change of the BVH format and the calculation data types.
// GUI thread only; no lock.
#pragma once

#include <list>

#include "tlcore/solver/output_settings_base.h"

namespace tlcore {
namespace solver {

class OutputSettings : public OutputSettingsBase {
 public:
  // Not owned. Delegates are never deleted through this interface.
  class IDelegate {
   public:
    virtual void OnBvhDataFormatChanged(bool /*withDisplacement*/, int /*rotationOrder*/) {}
    virtual void OnCalculatedQuaternionDataTypeChanged(int /*type*/) {}
    virtual void OnCalculatedAccelerationDataTypeChanged(int /*type*/) {}
    virtual void OnCalculatedGyroDataTypeChanged(int /*type*/) {}

   protected:
    ~IDelegate() = default;
  };

  static OutputSettings* GetInstance();

  OutputSettings() = default;
  ~OutputSettings() override;

  // Each setter applies the value through the base, then notifies, also when the value is
  // unchanged or out of the library's range. The reference switch notifies nobody.
  void SetBvhDataFormat(bool withDisplacement, int rotationOrder) override;
  void SetBvhDataWithReference(bool withReference) override;
  void SetCalculatedQuaternionDataType(int type) override;
  void SetCalculatedAccelerationDataType(int type) override;
  void SetCalculatedGyroDataType(int type) override;

  void AddDelegate(IDelegate* delegate);
  void RemoveDelegate(IDelegate* delegate);

 private:
  // Calls each delegate registered when the notification began, in registration order; one
  // that is removed meanwhile is skipped (it may be gone), one that is added waits for the next.
  template <typename Call>
  void NotifyDelegates(Call call);

  std::list<IDelegate*> delegates_;
  IDelegate* currentDelegate_ = nullptr;  // the one being notified, within a notification only
};

}  // namespace solver
}  // namespace tlcore
