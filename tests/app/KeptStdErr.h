// The standard error stream comes back to the test once the program it runs in this process has
// redirected it into its resource folder.
#pragma once
#include <unistd.h>

namespace app_test {

class KeptStdErr {
  public:
    KeptStdErr() : m_fd(::dup(2)) {}
    ~KeptStdErr() {
        ::dup2(m_fd, 2);
        ::close(m_fd);
    }
    KeptStdErr(const KeptStdErr&) = delete;
    KeptStdErr& operator=(const KeptStdErr&) = delete;

  private:
    int m_fd;
};

}  // namespace app_test
