#pragma once

// QTextDocument lays text out with fonts, which need a QGuiApplication; every
// test of this folder runs with one (offscreen) created on first use.
namespace kvtest {
void ensureGuiApplication();
}
