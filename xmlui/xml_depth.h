#pragma once
// The layout and menu readers build their trees recursively, one stack frame per element, so a
// file nested deep enough would overflow the stack. Files are checked with this first: it reads
// the text without recursion and refuses one nested deeper than kMaxXmlDepth elements or one that
// is not well-formed XML (whose nesting could not be told).

#include <QByteArray>

constexpr int kMaxXmlDepth = 64;

bool XmlNestingWithinBound(const QByteArray& text);
