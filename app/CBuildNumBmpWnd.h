#pragma once

#include <string>

#include "app/CBitmapWnd.h"

// The splash picture with the program's build number in its bottom-right corner.
class CBuildNumBmpWnd : public CBitmapWnd {
  public:
    static constexpr int kBuildMajor = 2;
    static constexpr int kBuildMinor = 2;

    CBuildNumBmpWnd(CWnd* owner, UINT imageId);
    const std::string& GetBuildText() const { return m_buildText; }

  protected:
    void DrawText(CDC& dc) override;

  private:
    std::string m_buildText;
};
