/*
 * Packs typed messages into bytes and cuts them out again. EncodeFrame builds header and payload
 * as one string; the receiver appends whatever it read to a GsFrameReader and calls Next until
 * that stops returning Frame. Both directions share the byte order of EncodeInt and ReadLength, so
 * these must change together.
 */
#include "riplib/kit/gsbridge/GsChannel.h"

namespace gsbridge {

namespace {

constexpr size_t kHeader = 5;

bool KnownType(char type) {
    switch (GsFrameType(type)) {
    case GsFrameType::InitArgs:
    case GsFrameType::PurgePaths:
    case GsFrameType::AddPath:
    case GsFrameType::RunString:
    case GsFrameType::RunBegin:
    case GsFrameType::RunContinue:
    case GsFrameType::RunEnd:
    case GsFrameType::StdinData:
    case GsFrameType::Quit:
    case GsFrameType::Spawn:
    case GsFrameType::Take:
    case GsFrameType::Reap:
    case GsFrameType::Ahead:
    case GsFrameType::Guard:
    case GsFrameType::Stdout:
    case GsFrameType::Stderr:
    case GsFrameType::StdinWanted:
    case GsFrameType::Result: return true;
    }
    return false;
}

uint32_t ReadLength(const char* bytes) {
    uint32_t value = 0;
    // The uint8_t cast keeps bytes above 0x7f from sign-extending over the higher ones; 01 02 00
    // 00 gives 513.
    for (int i = 3; i >= 0; --i) value = (value << 8) | uint8_t(bytes[i]);
    return value;
}

}  // namespace

std::string EncodeInt(int32_t value) {
    std::string bytes(4, '\0');
    uint32_t bits = uint32_t(value);
    for (size_t i = 0; i < 4; ++i) bytes[i] = char((bits >> (8 * i)) & 0xff);
    return bytes;
}

bool DecodeInt(std::string_view payload, int32_t& value) {
    if (payload.size() != 4) return false;
    value = int32_t(ReadLength(payload.data()));
    return true;
}

std::string EncodeFrame(GsFrameType type, std::string_view payload) {
    std::string frame(1, char(type));
    frame += EncodeInt(int32_t(uint32_t(payload.size())));
    frame.append(payload.data(), payload.size());
    return frame;
}

GsFrameReader::Status GsFrameReader::Next(GsFrame& frame) {
    const size_t available = m_buffer.size() - m_start;
    if (available < kHeader) {
        // An unknown type is reported before the length bytes arrive, as they may never come.
        if (available > 0 && !KnownType(m_buffer[m_start])) return Status::Broken;
        return Status::NeedMore;
    }
    const char* header = m_buffer.data() + m_start;
    if (!KnownType(header[0])) return Status::Broken;
    const uint32_t length = ReadLength(header + 1);
    // Tested before waiting for the payload, or the caller would go on buffering towards a huge
    // length.
    if (length > m_maxPayload) return Status::Broken;
    if (available - kHeader < length) return Status::NeedMore;
    frame.type = GsFrameType(header[0]);
    frame.payload.assign(header + kHeader, length);
    m_start += kHeader + length;
    // What was consumed goes once it is most of the buffer, so appending stays cheap.
    if (m_start == m_buffer.size()) {
        m_buffer.clear();
        m_start = 0;
    } else if (m_start > 65536 && m_start * 2 > m_buffer.size()) {
        // With 70000 of 100000 bytes consumed, 140000 > 100000, so the 30000 left move to the
        // front.
        m_buffer.erase(0, m_start);
        m_start = 0;
    }
    return Status::Frame;
}

}  // namespace gsbridge
