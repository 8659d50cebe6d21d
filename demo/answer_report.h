// The demo's console layout: one row per answer, "label  call  value", the
// value quoted exactly as the plug-in gave it; multi-line texts as a block
// of lines that begin with "| ".
#pragma once

#include "plugin_answers.h"

#include <QString>
#include <string>

namespace demo {

QString row(const QString& label, const QString& call, const QString& value);
QString quoted(const std::string& text);
// Each line of text (line feeds split it) as "  | line".
QString textBlock(const std::string& text);
// What a file kind number stands for.
QString kindName(int kind);

QString identityReport(const PluginAnswers& answers);

} // namespace demo
