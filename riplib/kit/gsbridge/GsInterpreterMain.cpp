// kelv3nt-gs: the interpreter process of one load of the RIP library. It holds a
// Ghostscript instance and does what the library's frames say (standard input);
// everything Ghostscript writes or wants to read goes back as frames (standard
// output). It trusts nothing but its own pipes: any frame out of place ends it.
#include <ghostscript/iapi.h>
#include <ghostscript/ierrors.h>
#include <malloc.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "riplib/kit/gsbridge/GsChannel.h"

namespace {

using gsbridge::GsFrame;
using gsbridge::GsFrameReader;
using gsbridge::GsFrameType;

constexpr int kCommands = 0;
constexpr int kEvents = 1;
constexpr size_t kMaxCommand = 64 * 1024 * 1024;

GsFrameReader g_reader(kMaxCommand);

[[noreturn]] void Die(int code) { ::_exit(code); }

void WriteAll(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(kEvents, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) Die(3);  // the library is gone
        done += size_t(n);
    }
}

void Send(GsFrameType type, std::string_view payload) { WriteAll(gsbridge::EncodeFrame(type, payload)); }

GsFrame Receive() {
    GsFrame frame;
    for (;;) {
        switch (g_reader.Next(frame)) {
        case GsFrameReader::Status::Frame: return frame;
        case GsFrameReader::Status::Broken: Die(4);
        case GsFrameReader::Status::NeedMore: break;
        }
        char buffer[65536];
        ssize_t n = ::read(kCommands, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) Die(3);
        g_reader.Append(buffer, size_t(n));
    }
}

int StdinFn(void*, char* buffer, int length) {
    if (length <= 0) return 0;
    Send(GsFrameType::StdinWanted, gsbridge::EncodeInt(length));
    GsFrame reply = Receive();
    if (reply.type != GsFrameType::StdinData || reply.payload.size() > size_t(length)) Die(4);
    reply.payload.copy(buffer, reply.payload.size());
    return int(reply.payload.size());
}

int StdoutFn(void*, const char* text, int length) {
    if (length > 0) Send(GsFrameType::Stdout, std::string_view(text, size_t(length)));
    return length;
}

int StderrFn(void*, const char* text, int length) {
    if (length > 0) Send(GsFrameType::Stderr, std::string_view(text, size_t(length)));
    return length;
}

bool ReadInt(const std::string& payload, int32_t& value) {
    return payload.size() >= 4 && gsbridge::DecodeInt(std::string_view(payload).substr(0, 4), value);
}

int InitWithArgs(void* instance, const std::string& payload) {
    std::vector<std::string> args;
    size_t start = 0;
    while (start < payload.size()) {
        size_t end = payload.find('\0', start);
        if (end == std::string::npos) return gs_error_rangecheck;
        args.push_back(payload.substr(start, end - start));
        start = end + 1;
    }
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    return gsapi_init_with_args(instance, int(argv.size()), argv.data());
}

// Ghostscript allocates and frees large blocks all through its start-up and
// every page. With the C library's defaults each is handed back to the kernel and
// faulted in again when the next comes (a third of the interpreter's start-up);
// the process lives for one load, so it keeps what it had and grows in larger steps.
void KeepFreedMemory() {
    ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
    ::mallopt(M_TRIM_THRESHOLD, 128 << 20);
    ::mallopt(M_TOP_PAD, 16 << 20);
}

}  // namespace

int main() {
    KeepFreedMemory();
    ::signal(SIGPIPE, SIG_IGN);
    void* instance = nullptr;
    if (gsapi_new_instance(&instance, nullptr) < 0) return 2;
    gsapi_set_stdio_with_handle(instance, StdinFn, StdoutFn, StderrFn, nullptr);
    gsapi_set_arg_encoding(instance, GS_ARG_ENCODING_UTF8);
    for (;;) {
        GsFrame command = Receive();
        int exitCode = 0;
        int32_t type = 0;
        int code = 0;
        switch (command.type) {
        case GsFrameType::InitArgs: code = InitWithArgs(instance, command.payload); break;
        case GsFrameType::PurgePaths:
            if (ReadInt(command.payload, type)) gsapi_purge_control_paths(instance, type);
            else code = gs_error_rangecheck;
            break;
        case GsFrameType::AddPath:
            code = ReadInt(command.payload, type) ? gsapi_add_control_path(instance, type, command.payload.c_str() + 4)
                                                  : gs_error_rangecheck;
            break;
        case GsFrameType::RunString: code = gsapi_run_string(instance, command.payload.c_str(), 0, &exitCode); break;
        case GsFrameType::RunBegin: code = gsapi_run_string_begin(instance, 0, &exitCode); break;
        case GsFrameType::RunContinue:
            code = gsapi_run_string_continue(instance, command.payload.data(), unsigned(command.payload.size()), 0,
                                             &exitCode);
            break;
        case GsFrameType::RunEnd: code = gsapi_run_string_end(instance, 0, &exitCode); break;
        case GsFrameType::Quit:
            code = gsapi_exit(instance);
            gsapi_delete_instance(instance);
            Send(GsFrameType::Result, gsbridge::EncodeInt(code));
            return 0;
        default: Die(4);
        }
        Send(GsFrameType::Result, gsbridge::EncodeInt(code));
    }
}
