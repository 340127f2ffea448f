/*
 * Defines the library's PostScript operators and answers them from the live configuration record.
 * The query operators turn fields of the record into a string, name, boolean or integer and push
 * it on the operand stack. The other two consume an operand: one forwards a string as a message,
 * the other moves a document into the library state. A non-zero return is the error handed back.
 */
#include "riplib/api/kelv_operators.h"

#include <initializer_list>

#include "riplib/api/job_device_string.h"
#include "riplib/api/kelv_raster_trampolines.h"
#include "riplib/api/kelv_state.h"
#include "riplib/api/qbxdevice_string.h"
#include "riplib/kit/api/kit.h"

namespace {

struct OperatorEntry {
    const char* name;
    kit_operator_proc proc;
};
const OperatorEntry kOperators[] = {
    {"qbxdevice", op_qbxdevice},
    {"qbxcolorspace", op_qbxcolorspace},
    {"qbxseparations", op_qbxseparations},
    {"qbxnegativeprint", op_qbxnegativeprint},
    {"qbxhalftonetype", op_qbxhalftonetype},
    {"qbxcomment", op_qbxcomment},
    {"PDFregister", op_PDFregister},
};

bool any_of(int value, std::initializer_list<int> values) {
    for (int v : values) {
        if (v == value) return true;
    }
    return false;
}

}  // namespace

int kelv_define_operators() {
    for (const auto& op : kOperators) {
        int rc = kit_define_operator(kit_name(op.name), op.proc, nullptr);
        // Stops at the first failure without undoing the definitions already made.
        if (rc != 0) return rc;
    }
    return 0;
}

int op_qbxdevice(void*) {
    char buffer[QBXDEVICE_STRING_SIZE];
    int rc = qbxdevice_string(&kelv_state().config, buffer, sizeof buffer);
    // A failed build leaves the operand stack untouched and reports no string as issued.
    if (rc != 0) return rc;
    kelv_device_string_issued(buffer);
    return kit_push_string(kit_operands(), kit_string(buffer));
}

int op_qbxcolorspace(void*) {
    switch (kelv_state().config.color) {
    case KELV_COLOR_CMYK: return kit_push_name(kit_operands(), kit_system_name(KIT_SN_DeviceCMYK));
    case KELV_COLOR_GRAY: return kit_push_name(kit_operands(), kit_system_name(KIT_SN_DeviceGray));
    case KELV_COLOR_RGB:
    case KELV_COLOR_CMY: return kit_push_name(kit_operands(), kit_system_name(KIT_SN_DeviceRGB));
    // Another colour pushes nothing yet still returns success.
    default: return 0;
    }
}

int op_qbxseparations(void*) {
    const kelv_config& c = kelv_state().config;
    switch (c.device) {
    case KELV_DEVICE_DUALRES: return kit_push_boolean(kit_operands(), c.separations != 0);
    case KELV_DEVICE_BAND:
        return kit_push_boolean(kit_operands(), c.bits == 1 || c.subimages != 0 || c.separations != 0);
    case KELV_DEVICE_FRAME: return kit_push_boolean(kit_operands(), 0);
    case KELV_DEVICE_DISTILL: return kit_push_boolean(kit_operands(), 1);
    default: return 0;
    }
}

// At most one inversion below applies, since RGB excludes gray and band excludes frame. A gray
// band page with invert 0, format 3 and no anti-aliasing gives true; with invert 1 it gives false.
bool kelv_negative_print() {
    const kelv_config& c = kelv_state().config;
    int value = c.invert;
    if (kelv_qv_enabled()) return value != 0;
    if (c.bits == 1 && c.color == KELV_COLOR_RGB) value = !value;
    if (any_of(c.format, {3, 4, 16})) value = value != 0;
    if (c.device == KELV_DEVICE_BAND && c.color == KELV_COLOR_GRAY) {
        if (c.antialias ? c.format != 1 : any_of(c.format, {3, 10, 15})) value = !value;
    }
    if (c.device == KELV_DEVICE_FRAME && c.color == KELV_COLOR_GRAY && any_of(c.format, {10, 15})) value = !value;
    return value != 0;
}

int op_qbxnegativeprint(void*) { return kit_push_boolean(kit_operands(), kelv_negative_print()); }

int op_qbxhalftonetype(void*) { return kit_push_integer(kit_operands(), kelv_state().config.dither); }

int op_qbxcomment(void*) {
    kit_operand_stack* stack = kit_operands();
    kit_value* top = kit_stack_top(stack, 0);
    if (top == nullptr) return KIT_E_stackunderflow;
    if (top->type != KIT_VAL_STRING) return KIT_E_typecheck;
    kit_string_object* text = top->u.string;
    if (!(text->access & KIT_ACCESS_READ)) return KIT_E_invalidaccess;
    kit_send_message(KIT_MSG_COMMENT, text->bytes, int(text->length));
    // Popped last, so the string stays on the stack while its bytes are read, and a rejected
    // operand is left in place.
    kit_stack_pop(stack);
    return 0;
}

int op_PDFregister(void*) {
    kit_operand_stack* stack = kit_operands();
    kit_value* top = kit_stack_top(stack, 0);
    if (top == nullptr) return KIT_E_stackunderflow;
    if (top->type != KIT_VAL_PDFDOC) return KIT_E_typecheck;
    kit_value taken = kit_stack_take(stack);
    kelv_library_state& s = kelv_state();
    // The state holds one document, so the earlier one is destroyed before its pointer is
    // overwritten.
    if (s.registered_pdf != nullptr) kit_destroy(&s.registered_pdf->header);
    s.registered_pdf = taken.u.pdfdoc;
    return 0;
}
