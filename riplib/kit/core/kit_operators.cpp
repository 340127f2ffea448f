/*
 * Holds the operand stack and the table of operators the library defines for the interpreter.
 * Operators are found by name pointer and called with the argument stored at their definition.
 * Strings and documents on the stack carry a reference that the stack owns: a push takes over the
 * caller's, a pop drops it and a take hands it on. The other value types need no release.
 */
#include "riplib/kit/api/kit_operators.h"

#include <new>
#include <vector>

#include "riplib/kit/api/kit_errors.h"
#include "riplib/kit/api/kit_guard.h"
#include "riplib/kit/core/kit_core_state.h"

struct kit_operand_stack {
    std::vector<kit_value> values;
};

namespace {

// PostScript's default operand stack limit.
constexpr size_t kStackLimit = 500;

struct OperatorEntry {
    const kit_nameobj* name;
    kit_operator_proc proc;
    void* argument;
};

kit_operand_stack g_stack;
std::vector<OperatorEntry> g_operators;

// Only strings and documents hold a reference. Setting the type to null afterwards makes a second
// release of the same value harmless.
void release(kit_value& value) {
    if (value.type == KIT_VAL_STRING) kit_destroy(&value.u.string->header);
    if (value.type == KIT_VAL_PDFDOC) kit_destroy(&value.u.pdfdoc->header);
    value.type = KIT_VAL_NULL;
}

int push(kit_operand_stack* stack, const kit_value& value) {
    // With 500 values on the stack the next push is refused and the stack stays as it was.
    if (stack->values.size() >= kStackLimit) return KIT_E_stackoverflow;
    try {
        stack->values.push_back(value);
    } catch (const std::bad_alloc&) {
        return KIT_E_VMerror;
    }
    return 0;
}

}  // namespace

kit_operand_stack* kit_operands() { return &g_stack; }

int kit_stack_count(const kit_operand_stack* stack) { return int(stack->values.size()); }

kit_value* kit_stack_top(kit_operand_stack* stack, int n) {
    if (n < 0 || size_t(n) >= stack->values.size()) return nullptr;
    // n counts down from the top: with three values, 0 gives index 2, 2 gives index 0 and 3 gives
    // null. The pointer holds only until the stack changes, since a push may move the values.
    return &stack->values[stack->values.size() - 1 - size_t(n)];
}

void kit_stack_pop(kit_operand_stack* stack) {
    if (stack->values.empty()) return;
    release(stack->values.back());
    stack->values.pop_back();
}

// Unlike kit_stack_pop this releases nothing: the reference leaves with the value, and the caller
// has to destroy it. An empty stack gives a zero-initialised value.
kit_value kit_stack_take(kit_operand_stack* stack) {
    kit_value value{};
    if (stack->values.empty()) return value;
    value = stack->values.back();
    stack->values.pop_back();
    return value;
}

// Values go one by one through kit_stack_pop, because clearing the vector alone would leave their
// references undropped.
void kit_stack_clear(kit_operand_stack* stack) {
    while (!stack->values.empty()) kit_stack_pop(stack);
}

int kit_push_boolean(kit_operand_stack* stack, int value) {
    kit_value v{KIT_VAL_BOOLEAN, {}};
    v.u.boolean = value != 0;
    return push(stack, v);
}

int kit_push_integer(kit_operand_stack* stack, int32_t value) {
    kit_value v{KIT_VAL_INTEGER, {}};
    v.u.integer = value;
    return push(stack, v);
}

int kit_push_name(kit_operand_stack* stack, const kit_nameobj* name) {
    // kit_name returns null when memory runs out, so its result can be pushed unchecked and the
    // failure is reported here.
    if (name == nullptr) return KIT_E_VMerror;
    kit_value v{KIT_VAL_NAME, {}};
    v.u.name = name;
    return push(stack, v);
}

int kit_push_string(kit_operand_stack* stack, kit_string_object* string) {
    if (string == nullptr) return KIT_E_VMerror;
    kit_value v{KIT_VAL_STRING, {}};
    v.u.string = string;
    int rc = push(stack, v);
    // A failed push uses up the reference too, so the caller must not release the string whatever
    // the result.
    if (rc != 0) kit_destroy(&string->header);
    return rc;
}

int kit_push_pdfdoc(kit_operand_stack* stack, kit_pdfdoc* doc) {
    if (doc == nullptr) return KIT_E_VMerror;
    kit_value v{KIT_VAL_PDFDOC, {}};
    v.u.pdfdoc = doc;
    int rc = push(stack, v);
    // The same rule as for strings: the document's reference is gone even when the push fails.
    if (rc != 0) kit_destroy(&doc->header);
    return rc;
}

int kit_define_operator(const kit_nameobj* name, kit_operator_proc proc, void* argument) {
    if (name == nullptr || proc == nullptr) return KIT_E_VMerror;
    for (auto& entry : g_operators) {
        // A new definition replaces the old one in place, so a name has one entry and keeps its
        // index.
        if (entry.name == name) {
            entry.proc = proc;
            entry.argument = argument;
            return 0;
        }
    }
    try {
        g_operators.push_back({name, proc, argument});
    } catch (const std::bad_alloc&) {
        return KIT_E_VMerror;
    }
    return 0;
}

int kit_run_operator(const kit_nameobj* name) {
    for (const auto& entry : g_operators) {
        // An operator is the library's code run for the interpreter: nothing it throws goes on.
        if (entry.name == name) return kit_guarded([&] { return entry.proc(entry.argument); });
    }
    return KIT_E_undefined;
}

int kit_operator_count() { return int(g_operators.size()); }

// Indices run from 0 to kit_operator_count() - 1 in the order the names were first defined.
const kit_nameobj* kit_operator_name(int index) {
    if (index < 0 || size_t(index) >= g_operators.size()) return nullptr;
    return g_operators[size_t(index)].name;
}

void kit_operators_reset() {
    kit_stack_clear(&g_stack);
    g_operators.clear();
}
