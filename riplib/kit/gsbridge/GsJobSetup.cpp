/*
 * Turns a job's set-up into bytes and back. The bytes are three length-prefixed fields in a fixed
 * order: folder, key and commands, the last holding frames one after another. DecodeJobSetup peels
 * off the fields first, then runs the third through a GsFrameReader and accepts AddPath and
 * RunString frames alone.
 */
#include "riplib/kit/gsbridge/GsJobSetup.h"

namespace gsbridge {

namespace {

// A set-up's commands are far smaller: the control paths and one setpagedevice.
constexpr size_t kMaxCommands = 1 << 20;

bool IsSetupCommand(GsFrameType type) { return type == GsFrameType::AddPath || type == GsFrameType::RunString; }

}  // namespace

std::string EncodeField(std::string_view field) { return EncodeInt(int32_t(field.size())) + std::string(field); }

bool DecodeField(std::string_view& rest, std::string& field) {
    int32_t length = 0;
    // The size test comes first, since rest.size() - 4 would wrap to a huge number on fewer than 4
    // bytes.
    if (rest.size() < 4 || !DecodeInt(rest.substr(0, 4), length) || length < 0 || size_t(length) > rest.size() - 4)
        return false;
    field.assign(rest.substr(4, size_t(length)));
    rest.remove_prefix(4 + size_t(length));
    return true;
}

std::string EncodeCommands(const std::vector<GsFrame>& commands) {
    std::string bytes;
    for (const GsFrame& command : commands) bytes += EncodeFrame(command.type, command.payload);
    return bytes;
}

std::string EncodeJobSetup(const GsJobSetup& setup) {
    return EncodeField(setup.folder) + EncodeField(setup.key) + EncodeField(EncodeCommands(setup.commands));
}

bool DecodeJobSetup(std::string_view payload, GsJobSetup& setup) {
    std::string commands;
    if (!DecodeField(payload, setup.folder) || !DecodeField(payload, setup.key) || !DecodeField(payload, commands) ||
        !payload.empty() || commands.size() > kMaxCommands)
        return false;
    if (!setup.folder.empty() && setup.folder.front() != '/') return false;
    setup.commands.clear();
    GsFrameReader reader(kMaxCommands);
    reader.Append(commands.data(), commands.size());
    GsFrame frame;
    GsFrameReader::Status status;
    while ((status = reader.Next(frame)) == GsFrameReader::Status::Frame) {
        if (!IsSetupCommand(frame.type)) return false;
        setup.commands.push_back(std::move(frame));
    }
    // Bytes left in the reader mean the last frame was cut short, so running out of frames counts
    // as success only when nothing remains.
    return status == GsFrameReader::Status::NeedMore && reader.empty();
}

}  // namespace gsbridge
