/*
 * Implements an IP address control as four small line edits in a row, wrapped by a window class
 * that packs them into one 32-bit value. AddressFields handles typing and the moves between
 * fields, and tells the owner when the user leaves a field with a new value. CIPAddressCtrl
 * reaches it through Fields and offers the same operations as methods and as IPM_ messages. The
 * texts last reported are kept beside the fields, so that values set by the program are not
 * announced as the user's.
 */
#include "platform/mfc/CIPAddressCtrl.h"

#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>
#include <array>

#include "platform/mfc/ControlMakers.h"

namespace tess_mfc {
namespace {

class AddressFields : public QWidget {
  public:
    AddressFields() {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(1, 1, 1, 1);
        layout->setSpacing(0);
        for (size_t i = 0; i < fields.size(); ++i) {
            if (i) layout->addWidget(new QLabel("."));
            auto* field = fields[i] = new QLineEdit;
            // The validator refuses typed values above 255, such as 300, and the length limit
            // stops a fourth digit.
            field->setValidator(new QIntValidator(0, 255, field));
            field->setMaxLength(3);
            field->setAlignment(Qt::AlignCenter);
            field->setFrame(false);
            // The address is one stop of the Tab key, at its first field; the others are reached
            // by a click, a dot or a third digit.
            if (i) field->setFocusPolicy(Qt::ClickFocus);
            layout->addWidget(field);
            field->installEventFilter(this);
            // A third digit goes on to the next field, as the system's control does.
            QObject::connect(field, &QLineEdit::textEdited, this, [this, i](const QString& text) {
                // textEdited fires for typing only, not for setText, so SetAddress can write
                // three-digit values without moving the focus.
                if (text.size() == 3) MoveOn(i);
            });
            // Qt emits this on Enter as well as on loss of focus; FieldLeft compares the texts, so
            // the same value is not reported twice.
            QObject::connect(field, &QLineEdit::editingFinished, this, [this, i] { FieldLeft(static_cast<int>(i)); });
            shown[i] = QString();
        }
    }

    std::array<QLineEdit*, 4> fields{};
    std::array<QString, 4> shown;  // each field's text when the owner last heard of it

    // Called after the program changes the fields, which makes the new texts count as already
    // known to the owner.
    void Remember() {
        for (size_t i = 0; i < fields.size(); ++i) shown[i] = fields[i]->text();
    }

  protected:
    // A dot (or the keypad's) ends a field that holds digits and goes on to the next one; the
    // validator would only drop it.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Period && key->text() != ".") return false;
        for (size_t i = 0; i < fields.size(); ++i)
            if (fields[i] == watched && !fields[i]->text().isEmpty()) MoveOn(i);
        // The dot is swallowed even where it moves nothing, as in an empty field or the last one.
        return true;
    }

  private:
    // The last field has no successor, so the focus stays there. Moving the focus makes the field
    // being left report its change through FieldLeft.
    void MoveOn(size_t i) {
        if (i + 1 >= fields.size()) return;
        fields[i + 1]->setFocus(Qt::TabFocusReason);
        fields[i + 1]->selectAll();  // what is typed there replaces the old value
    }

    void FieldLeft(int i) {
        QString text = fields[static_cast<size_t>(i)]->text();
        if (text == shown[static_cast<size_t>(i)]) return;
        // Updated before the owner is told, so that a handler which moves the focus does not set
        // off the same notification again.
        shown[static_cast<size_t>(i)] = text;
        if (CWnd* wnd = CWnd::FromWidget(this)) {
            // hdr is the first member, so the receiver of the header can cast it back to the whole
            // NMIPADDRESS.
            NMIPADDRESS change{{nullptr, 0, IPN_FIELDCHANGED}, i, text.isEmpty() ? -1 : text.toInt()};
            NotifyOwner(wnd, change.hdr);
        }
    }
};

}  // namespace

Made MakeIPAddress(const char*, std::uint32_t) { return {std::make_unique<CIPAddressCtrl>(), new AddressFields}; }

}  // namespace tess_mfc

namespace {
// Null when the control has no widget yet or one of another type; the methods below then do
// nothing or report no filled fields.
tess_mfc::AddressFields* Fields(const CIPAddressCtrl* ctrl) {
    return dynamic_cast<tess_mfc::AddressFields*>(ctrl->GetWidget());
}
}  // namespace

int CIPAddressCtrl::GetAddress(BYTE& field0, BYTE& field1, BYTE& field2, BYTE& field3) const {
    // Unpacks the combined value, so 0xC0A80001 comes back as 192, 168, 0 and 1.
    DWORD address = 0;
    int filled = GetAddress(address);
    field0 = static_cast<BYTE>(FIRST_IPADDRESS(address));
    field1 = static_cast<BYTE>(SECOND_IPADDRESS(address));
    field2 = static_cast<BYTE>(THIRD_IPADDRESS(address));
    field3 = static_cast<BYTE>(FOURTH_IPADDRESS(address));
    return filled;
}

int CIPAddressCtrl::GetAddress(DWORD& address) const {
    address = 0;
    auto* fields = Fields(this);
    if (!fields) return 0;
    int filled = 0;
    for (QLineEdit* field : fields->fields) {
        // The shift comes before the test for an empty field, so a blank still takes up its eight
        // bits. With 10 in the first field, 1 in the last and two blanks between, the address is
        // 0x0A000001 and the count is 2.
        address <<= 8;
        if (field->text().isEmpty()) continue;
        // The cap keeps a larger number from spilling into the bits of the field before it.
        address |= static_cast<DWORD>(std::min(255, field->text().toInt()));
        ++filled;
    }
    return filled;
}

void CIPAddressCtrl::SetAddress(BYTE field0, BYTE field1, BYTE field2, BYTE field3) {
    SetAddress(MAKEIPADDRESS(field0, field1, field2, field3));
}

void CIPAddressCtrl::SetAddress(DWORD address) {
    auto* fields = Fields(this);
    if (!fields) return;
    // The first field takes the highest byte: the shift runs 24, 16, 8, 0.
    for (int i = 0; i < 4; ++i)
        fields->fields[static_cast<size_t>(i)]->setText(QString::number((address >> (24 - 8 * i)) & 0xff));
    fields->Remember();
}

void CIPAddressCtrl::ClearAddress() {
    auto* fields = Fields(this);
    if (!fields) return;
    for (QLineEdit* field : fields->fields) field->clear();
    fields->Remember();
}

BOOL CIPAddressCtrl::IsBlank() const {
    DWORD address = 0;
    return GetAddress(address) == 0;
}

void CIPAddressCtrl::SetFieldFocus(WORD field) {
    // Fields count from 0; a number of 4 or more is ignored.
    if (auto* fields = Fields(this); fields && field < 4) fields->fields[field]->setFocus();
}

LRESULT CIPAddressCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case IPM_CLEARADDRESS: ClearAddress(); return 0;
    case IPM_SETADDRESS: SetAddress(static_cast<DWORD>(lParam)); return TRUE;
    case IPM_GETADDRESS: {
        DWORD address = 0;
        int filled = GetAddress(address);
        // The caller may pass no address to fill and still gets the number of filled fields.
        if (lParam) *reinterpret_cast<DWORD*>(lParam) = address;
        return filled;
    }
    case IPM_ISBLANK: return IsBlank();
    case IPM_SETFOCUS: SetFieldFocus(static_cast<WORD>(wParam)); return 0;
    default: return CWnd::WindowProc(message, wParam, lParam);
    }
}
