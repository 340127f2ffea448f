#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace gsbridge {

// The pipes between the library and its interpreter process carry frames: a type
// byte, the payload length (32-bit, little-endian) and the payload.
//
// Library -> interpreter (each answered by a Result frame, except StdinData and Ahead):
//   InitArgs     Ghostscript's arguments, each ended by NUL
//   PurgePaths   the permission type (32-bit): its control paths are dropped
//   AddPath      the permission type (32-bit), then the path
//   RunString    PostScript run as a whole (queries)
//   RunBegin, RunContinue (the next bytes of the job), RunEnd
//   StdinData    the bytes the interpreter asked for (empty: end of file)
//   Quit         ends the interpreter and the process
//   Spawn        (to a spawner only) the rights of a job's interpreter (GsJobRights: its
//                folder, address-space and file-size limits) and the set-up the next job's
//                spare is made with ahead (GsJobSetup), two fields, with the job's two pipe
//                ends passed beside it; answered by the new process's pid (or -errno)
//   Take         (to a spawner only) as Spawn, the rights' folder a stand-in, after the key
//                of the set-up the job needs: a spare made ahead with that set-up takes the
//                job in its own folder, and the answer is that folder (a Stdout frame) and
//                its pid; 0 when none was ready
//   Ahead        (to a spawner only, before its first Spawn or Take) InitArgs, PurgePaths,
//                AddPath and RunString frames one after the other, which the spawner makes
//                on its own with what they write dropped: its start-up while no load waits
//                for it. Unanswered: the first command that fails ends the spawner, and the
//                next command is answered once they are made
//   Reap         (to a spawner only) a spawned pid (32-bit), then 1 to wait for it, 0 not
//                to, or 2 to release it (killed: the spawner collects it when it has gone);
//                answered by its wait status, -1 while it runs, -2 when it is unknown (0 when
//                released)
//   Guard        (to a spawner only) the folder of a job's interpreter the host started itself;
//                unanswered. The spawner removes it, as it does the folders of the jobs it
//                forked, should the host go first (its channel closes while they are there)
// Interpreter -> library:
//   Stdout, Stderr   text the interpreter wrote
//   StdinWanted      it reads its standard input (32-bit: at most that many bytes)
//   Result           the Ghostscript code of the command (32-bit, signed)
enum class GsFrameType : char {
    InitArgs = 'a',
    PurgePaths = 'p',
    AddPath = 'k',
    RunString = 's',
    RunBegin = 'b',
    RunContinue = 'x',
    RunEnd = 'n',
    StdinData = 'd',
    Quit = 'q',
    Spawn = 'f',
    Take = 't',
    Reap = 'w',
    Ahead = 'h',
    Guard = 'g',
    Stdout = 'o',
    Stderr = 'e',
    StdinWanted = 'i',
    Result = 'r',
};

struct GsFrame {
    GsFrameType type = GsFrameType::Result;
    std::string payload;
};

std::string EncodeFrame(GsFrameType type, std::string_view payload);
std::string EncodeInt(int32_t value);
// The 32-bit value a payload of exactly four bytes holds.
bool DecodeInt(std::string_view payload, int32_t& value);

// Cuts frames out of the bytes read from a pipe. Nothing the other side sends
// can make it hold more than one frame of at most maxPayload bytes.
class GsFrameReader {
  public:
    enum class Status { Frame, NeedMore, Broken };

    explicit GsFrameReader(size_t maxPayload) : m_maxPayload(maxPayload) {}

    void Append(const char* data, size_t length) { m_buffer.append(data, length); }
    // Broken: an unknown type or a length past the limit; the stream cannot be
    // trusted after that.
    Status Next(GsFrame& frame);
    bool empty() const { return m_buffer.size() == m_start; }

  private:
    size_t m_maxPayload;
    std::string m_buffer;
    size_t m_start = 0;
};

}  // namespace gsbridge
