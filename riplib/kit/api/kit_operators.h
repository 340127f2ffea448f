#pragma once
#include "riplib/kit/api/kit_objects.h"

// The operand stack and the operator table through which PostScript operators
// implemented in C run.

enum kit_value_type {
    KIT_VAL_NULL,
    KIT_VAL_BOOLEAN,
    KIT_VAL_INTEGER,
    KIT_VAL_NAME,
    KIT_VAL_STRING,
    KIT_VAL_PDFDOC,
};

struct kit_value {
    int type;  // kit_value_type
    union {
        int boolean;
        int32_t integer;
        const kit_nameobj* name;
        kit_string_object* string;  // counted: the stack holds one reference
        kit_pdfdoc* pdfdoc;         // counted: the stack holds one reference
    } u;
};

struct kit_operand_stack;
kit_operand_stack* kit_operands();  // the one operand stack the added operators work on

int kit_stack_count(const kit_operand_stack* stack);
// The n-th value from the top (0 = top), or NULL when the stack is shorter.
kit_value* kit_stack_top(kit_operand_stack* stack, int n);
// Removes the top value and drops its reference.
void kit_stack_pop(kit_operand_stack* stack);
// Removes the top value and hands its reference to the caller.
kit_value kit_stack_take(kit_operand_stack* stack);
void kit_stack_clear(kit_operand_stack* stack);

// Pushing returns 0, or stackoverflow / VMerror. A pushed string or document
// takes over the caller's reference.
int kit_push_boolean(kit_operand_stack* stack, int value);
int kit_push_integer(kit_operand_stack* stack, int32_t value);
int kit_push_name(kit_operand_stack* stack, const kit_nameobj* name);
int kit_push_string(kit_operand_stack* stack, kit_string_object* string);
int kit_push_pdfdoc(kit_operand_stack* stack, kit_pdfdoc* doc);

// An operator: runs on the operand stack, returns 0 or a kit error code. On an
// error the operands stay on the stack.
typedef int (*kit_operator_proc)(void* argument);

// Defines (or redefines) the operator in the system dictionary; 0 or VMerror.
int kit_define_operator(const kit_nameobj* name, kit_operator_proc proc, void* argument);
// Runs the named operator; undefined when there is none.
int kit_run_operator(const kit_nameobj* name);
// The operator names in the order of definition (for the interpreter front end).
int kit_operator_count();
const kit_nameobj* kit_operator_name(int index);
