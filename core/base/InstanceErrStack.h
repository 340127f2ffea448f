#pragma once
#include "core/base/ErrStack.h"

#include <string>

// An error stack for objects whose failures must not go unseen: whatever it still holds
// when it is destroyed is shown in a message box with its caption.
class InstanceErrStack : public ErrStack {
  public:
    explicit InstanceErrStack(std::string caption) : m_caption(std::move(caption)) {}
    ~InstanceErrStack() override;

    InstanceErrStack(const InstanceErrStack&) = delete;
    InstanceErrStack& operator=(const InstanceErrStack&) = delete;

    const std::string& GetCaption() const { return m_caption; }

  private:
    std::string m_caption;
};
