#pragma once
#include <string>
#include <vector>

#include "core/options/qbxopt.h"

// One stored comment value: where the comment stood and its text.
struct DscValue {
    long offset = -1;
    int page = 0;
    std::string text;
};

// Splits a stored "<offset:page>text"; a value without the tag is all text (offset -1).
DscValue DscParseValue(const std::string& stored);

// The key a comment keyword is stored under: without its terminating ":" or blank, as the
// option database takes no key that ends so (the values keep their full text).
std::string DscStoreKey(const std::string& keyword);

// Every value stored under `key` (a keyword, with or without its terminator), in file order; empty when the key is
// missing.
std::vector<DscValue> DscValues(const QBXopt_db* store, const char* key);

// The text as a number when it is one, with nothing but blanks after it.
bool DscReadNumber(const std::string& text, double* value);
