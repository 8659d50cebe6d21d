/*
 * Formats the answers already collected from the plug-in as console text; it calls nothing in the
 * plug-in itself. identityReport appends section after section to one string, using row for single
 * answers and textBlock for the multi-line about text. Plug-in texts pass through quoted or
 * textBlock, which decode them the same way. The call column is plain text typed next to each
 * value, so a label, its call and its field must be changed together.
 */
#include "answer_report.h"

#include <QStringList>

namespace demo {

namespace {

// Minimum widths in characters: shorter texts are padded, longer ones are kept whole and push the
// rest of the row to the right.
constexpr int labelWidth = 18;
constexpr int callWidth = 26;

// Decodes with the system's local encoding. Passing c_str() ends the text at its first zero byte,
// even if the string is longer.
QString fromPlugin(const std::string& text)
{
    return QString::fromLocal8Bit(text.c_str());
}

QString quotedList(const std::vector<std::string>& texts)
{
    QStringList parts;
    for (const std::string& text : texts)
        parts << quoted(text);
    return parts.join(QLatin1Char(' '));
}

// The cast makes QString::number print a bool as 1 or 0 and a small character type as its number
// rather than as a letter.
template <typename T>
QString numberList(const std::vector<T>& values)
{
    QStringList parts;
    for (T value : values)
        parts << QString::number(static_cast<int>(value));
    return parts.join(QLatin1Char(' '));
}

} // namespace

QString row(const QString& label, const QString& call, const QString& value)
{
    // A negative width pads on the right, so "icon" is followed by 14 spaces. The value is filled
    // in last: a "%1" inside a plug-in's text is then printed as it is and not taken for a place
    // marker.
    return QStringLiteral("  %1  %2  %3\n").arg(label, -labelWidth).arg(call, -callWidth).arg(value);
}

// The quotes make an empty answer visible as "" and show blanks at either end. Nothing inside is
// escaped, so a quote or line feed in the text appears unchanged.
QString quoted(const std::string& text)
{
    return QLatin1Char('"') + fromPlugin(text) + QLatin1Char('"');
}

QString textBlock(const std::string& text)
{
    QString block;
    // Empty parts are kept: "a\nb\n" gives three lines, the last one empty, and an empty text
    // still gives one. A final line feed can thus be seen in the report.
    for (const QString& line : fromPlugin(text).split(QLatin1Char('\n')))
        block += QStringLiteral("  | ") + line + QLatin1Char('\n');
    return block;
}

QString kindName(int kind)
{
    switch (kind) {
    case 0: return QStringLiteral("not a known kind");
    case 1: return QStringLiteral("scene");
    case 2: return QStringLiteral("model");
    case 3: return QStringLiteral(".ttmt file");
    case 8: return QStringLiteral(".ttb file");
    case 9: return QStringLiteral(".bin file");
    case 13: return QStringLiteral("XML scene");
    case 14: return QStringLiteral("XML model");
    // Numbers without a name here are still reported, so 5 reads "kind 5".
    default: return QStringLiteral("kind %1").arg(kind);
    }
}

QString identityReport(const PluginAnswers& a)
{
    // Any selector other than 1 is described as custom, not just 0.
    const QString edition = a.variant == 1 ? QStringLiteral("the standard edition")
                                           : QStringLiteral("a custom compilation");
    QString r;
    r += QStringLiteral("\nProduct identity, as the plug-in answers for %1\n").arg(edition);
    r += row(QStringLiteral("edition"), QStringLiteral("getIntVal(2)"), QString::number(a.variant));
    r += row(QStringLiteral("product name"), QStringLiteral("getStringVal(2)"), quoted(a.productName));
    r += row(QStringLiteral("splash image"), QStringLiteral("getStringVal(1)"), quoted(a.splashImage));
    r += row(QStringLiteral("icon"), QStringLiteral("getStringVal(4)"), quoted(a.icon));

    r += QStringLiteral("Help menu\n");
    r += row(QStringLiteral("help entry"), QStringLiteral("getStringVal(5)"), quoted(a.helpEntry));
    r += row(QStringLiteral("about entry"), QStringLiteral("getStringVal(6)"), quoted(a.aboutEntry));
    r += row(QStringLiteral("credits entry"), QStringLiteral("getStringVal(7)"), quoted(a.creditsEntry));

    r += QStringLiteral("About box\n");
    r += row(QStringLiteral("title"), QStringLiteral("getAboutStr(&title)"), quoted(a.aboutTitle));
    // The about text may span several lines and would break the columns, so the row only points to
    // the block that must follow it directly.
    r += row(QStringLiteral("text"), QStringLiteral("getAboutStr(&title)"), QStringLiteral("(below)"));
    r += textBlock(a.aboutText);

    r += QStringLiteral("Crash recovery\n");
    r += row(QStringLiteral("dialog title"), QStringLiteral("getStringVal(11)"), quoted(a.crashTitle));
    r += row(QStringLiteral("question"), QStringLiteral("getStringVal(12)"), quoted(a.crashQuestion));

    r += QStringLiteral("Folders and scenes\n");
    r += row(QStringLiteral("scene folder"), QStringLiteral("getStringVal(13)"), quoted(a.sceneFolder));
    r += row(QStringLiteral("model folder"), QStringLiteral("getStringVal(14)"), quoted(a.modelFolder));
    r += row(QStringLiteral("other folder"), QStringLiteral("getStringVal(15)"), quoted(a.otherFolder));
    r += row(QStringLiteral("default scene"), QStringLiteral("getStringVal(16)"), quoted(a.defaultScene));
    // The constant is a count and positions start at 0, so the last one is one less: a count of 4
    // would print "0..3".
    const QString positions = QStringLiteral("0..%1").arg(endingPositions - 1);
    r += row(QStringLiteral("scene endings"), QStringLiteral("getStringVal_int(1, %1)").arg(positions),
             quotedList(a.sceneEndings));
    r += row(QStringLiteral("model endings"), QStringLiteral("getStringVal_int(2, %1)").arg(positions),
             quotedList(a.modelEndings));

    // The column heads are spaced by hand and do not follow labelWidth; changing that width leaves
    // them where they are.
    r += QStringLiteral("File kinds          getIntVal_str(0, name)  getBoolVal_str(0, name)  "
                        "handleReadOpenFile(kind)\n");
    for (const FileKindAnswer& f : a.fileKinds) {
        // Positive widths align the numbers to the right, so 3 takes the same two columns as 13,
        // and "no " carries a blank to match "yes". The name is decoded as UTF-8, unlike the
        // plug-in's texts.
        r += QStringLiteral("  %1  kind %2  model %3  read %4  (%5)\n")
                 .arg(QString::fromStdString(f.name), -labelWidth)
                 .arg(f.kind, 2)
                 .arg(f.modelFile ? QStringLiteral("yes") : QStringLiteral("no "))
                 .arg(f.readAnswer, 2)
                 .arg(kindName(f.kind));
    }

    r += QStringLiteral("Other answers\n");
    r += row(QStringLiteral("yes/no answers"), QStringLiteral("getBoolVal(0..%1)").arg(flagCount - 1),
             numberList(a.flags));
    r += row(QStringLiteral("numbers"), QStringLiteral("getIntVal(0..%1)").arg(numberCount - 1), numberList(a.numbers));
    return r;
}

} // namespace demo
