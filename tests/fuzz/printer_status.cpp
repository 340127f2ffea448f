// What a printer answers to the status query is outside input: whatever it sends, in whatever
// pieces, the query must end within its time limit without crashing or leaking, and the record
// it fills must be readable. Two queries run on one connection, the second with the first's
// record as the cache (it reads away output before asking when the first byte says so).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "core/base/ErrStack.h"
#include "printers/connections/PrinterStatus.h"
#include "printers/connections/VeltoPrinter.h"
#include "tests/printers/connections/FakePrinterClock.h"
#include "tests/printers/models/RecordingPrinter.h"

namespace {

// A printer that answers with the input, handed out in pieces of uneven size.
class AnsweringPrinter : public VeltoPrinter {
  public:
    AnsweringPrinter(const uint8_t* data, size_t size, bool drains)
        : VeltoPrinter("answering"), m_answer(reinterpret_cast<const char*>(data), size), m_drains(drains) {}

    bool Read(std::string& buffer, const char* terminator) override {
        const size_t start = buffer.size();
        // Like a connection, a read ends at the terminator or when the printer goes quiet.
        while (m_at < m_answer.size()) {
            const size_t n = std::min(m_piece, m_answer.size() - m_at);
            buffer.append(m_answer, m_at, n);
            m_at += n;
            m_piece = m_piece * 7 % 97 + 1;
            if (!terminator || buffer.find(terminator, start) != std::string::npos) break;
        }
        return buffer.size() > start;
    }
    bool IsOpen() override { return m_open; }
    bool CanQueryStatus() override { return true; }
    bool HasFlowControl() override { return false; }
    int GetBufferSpace() override { return 1 << 16; }
    bool DoOpen(const LockPtr&) override { return m_open = true; }
    bool ShouldDrainBeforeQuery() override { return m_drains; }
    bool SendQuery(const char*, int length) override { return length > 0; }
    bool ListChannels(PrinterStatus& status) override {
        status.queryChannel = PrinterStatus::kChannelQuery;
        status.channels.insert(PrinterStatus::kChannelQuery);
        return true;
    }
    int DoWrite(const char*, int length) override { return length; }
    void DoClose() override { m_open = false; }

  private:
    std::string m_answer;
    size_t m_at = 0;
    size_t m_piece = 1;
    bool m_drains;
    bool m_open = false;
};

// Every field of the record, read as the status pages read them.
void ReadRecord(const PrinterStatus& status) {
    size_t bytes = status.model.size();
    for (int id = 0; id <= VeltoEG::kMaxCassetteId; ++id)
        if (const PrinterStatus::Slot* slot = status.FindCassette(id)) bytes += slot->colorName.size();
    for (const auto& [key, value] : status.otherItems) bytes += key.size() + value.size();
    if (status.mediaSize.IsValid()) (void)status.mediaSize.GetValue();
    for (const PrinterStatus::Slot& slot : status.slots)
        if (slot.ribbonLeft.IsValid()) (void)slot.ribbonLeft.GetValue();
    if (bytes > std::size_t(1) << 30) std::abort();  // more than the answer could hold
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    auto printer = std::make_shared<AnsweringPrinter>(data + 1, size - 1, (data[0] & 1) != 0);
    auto clock = std::make_shared<FakePrinterClock>();
    printer->SetClock(clock);
    const int64_t start = clock->NowMs();
    const VeltoPrinter::LockPtr lock = printers_test::RecordingModel<VeltoEG>::AnyLock();
    ErrStack errors;
    printer->Attach(&errors);
    for (int query = 0; query < 2; ++query) {
        printer->QueryStatus(lock);
        PrinterStatus status;
        printer->GetStatus(status, true, &errors);
        ReadRecord(status);
    }
    printer->Detach(&errors);
    // Both queries within their limits, and the few pauses between reads.
    if (clock->NowMs() - start > 2 * int64_t(printer->Timeouts().queryMs) + 60000) std::abort();
    return 0;
}
