#pragma once
// Files the host reads on a job's behalf. The job's interpreter writes in the
// folder the host reads from and goes on while the host renders, so it can put
// something else under a file's name at any moment: a file the host checked or
// made is read again only through the descriptor it checked or made it with.
#include <string>
#include <string_view>

namespace gsbridge {

class GsHeldFile {
  public:
    GsHeldFile() = default;
    explicit GsHeldFile(int fd) : m_fd(fd) {}
    ~GsHeldFile();
    GsHeldFile(GsHeldFile&& other) noexcept : m_fd(other.release()) {}
    GsHeldFile& operator=(GsHeldFile&& other) noexcept;
    GsHeldFile(const GsHeldFile&) = delete;
    GsHeldFile& operator=(const GsHeldFile&) = delete;

    // The plain file at path for reading; none (errno set) for a link, for
    // anything but a regular file (a pipe is not waited on) and for no file.
    static GsHeldFile OpenPlain(const std::string& path);
    // A new file in folder, for reading and writing, that has no name: nothing
    // but this descriptor reaches it, and it goes when the descriptor is closed.
    // Where the file system has no unnamed files, the file is made in the
    // folder above, which the job's interpreter cannot reach, and its name
    // removed at once.
    static GsHeldFile Unnamed(const std::string& folder);

    bool ok() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    // The descriptor, which the caller closes from now on.
    int release();
    // Whether path names this file: the path it was opened by, links resolved,
    // still leads to it.
    bool NamedBy(const std::string& path) const;
    // The bytes the file takes on disk.
    size_t DiskBytes() const;

  private:
    int m_fd = -1;
};

// Writes all of data at fd's offset; false when the file takes no more.
bool WriteAll(int fd, std::string_view data);
// Writes the bytes fd holds, as many as it had at the start and read once from
// start to end, to copy_fd; false when either fails. What the copy holds
// stays as it was copied, whatever is written to fd meanwhile.
bool CopyFileBytes(int fd, int copy_fd);

}  // namespace gsbridge
