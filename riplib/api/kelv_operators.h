#pragma once

// The seven PostScript operators the library adds to the interpreter's system
// dictionary, in the order they are defined: qbxdevice, qbxcolorspace,
// qbxseparations, qbxnegativeprint, qbxhalftonetype, qbxcomment, PDFregister.
// Each works on the kit's operand stack against the live configuration record.

// 0, or the kit's error of the first definition that failed.
int kelv_define_operators();

int op_qbxdevice(void*);
int op_qbxcolorspace(void*);
int op_qbxseparations(void*);
int op_qbxnegativeprint(void*);
int op_qbxhalftonetype(void*);
int op_qbxcomment(void*);
int op_PDFregister(void*);

// Whether the raster is written inverted, by the record and the output interface.
bool kelv_negative_print();
