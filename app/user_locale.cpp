// The user's long time format, read from the system locale and put into the class library's pattern language.
#include "app/user_locale.h"

#include "platform/base/strings.h"

#include <QLocale>
#include <QString>

namespace {

// The length of the run of Letter that starts at Index.
size_t RunLength(std::string_view Text, size_t Index)
{
    size_t end = Index;
    while (end < Text.size() && Text[end] == Text[Index])
        ++end;
    return end - Index;
}

// Text the class library writes as it is: in double quotes, or in single ones when it holds a double quote.
std::string Quoted(const std::string& Text)
{
    const char quote = Text.find('"') == std::string::npos ? '"' : '\'';
    return quote + Text + quote;
}

void DropTrailingBlanks(std::string& Text)
{
    while (!Text.empty() && Text.back() == ' ')
        Text.pop_back();
}

} // namespace

namespace qm {

std::string ClassLibraryTimePattern(std::string_view QtPattern)
{
    std::string out;
    size_t i = 0;
    while (i < QtPattern.size()) {
        const char c = QtPattern[i];
        const size_t run = RunLength(QtPattern, i);
        switch (c) {
        case 'h':
        case 'H':
            out += run >= 2 ? "hh" : "h";
            break;
        case 'm':
            out += run >= 2 ? "nn" : "n";
            break;
        case 's':
            out += run >= 2 ? "ss" : "s";
            break;
        case 'z':
            out += run >= 3 ? "zzz" : "z";
            break;
        case 'A':
            out += "AM/PM";
            break;
        case 'a':
            out += "am/pm";
            break;
        case 'P':
        case 'p':
            break; // the second letter of "AP" or "ap"
        case 't':
            DropTrailingBlanks(out);
            break; // the time zone
        case '\'': {
            // Quoted text, '' inside it standing for one quote; written as the class library's quoted text.
            std::string text;
            size_t j = i + 1;
            for (; j < QtPattern.size(); ++j) {
                if (QtPattern[j] != '\'')
                    text += QtPattern[j];
                else if (j + 1 < QtPattern.size() && QtPattern[j + 1] == '\'')
                    text += QtPattern[++j];
                else
                    break;
            }
            out += Quoted(text.empty() && j == i + 1 ? "'" : text);
            i = j + 1;
            continue;
        }
        default:
            // Letters mean fields to the class library: any other one is written as quoted text.
            if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
                out += Quoted(std::string(run, c));
            else
                out.append(run, c);
            break;
        }
        i += run;
    }
    DropTrailingBlanks(out);
    return out;
}

void AdoptUserTimeFormat()
{
    const QString system = QLocale::system().timeFormat(QLocale::LongFormat);
    const std::string pattern = ClassLibraryTimePattern(system.toStdString());
    if (!pattern.empty())
        FormatSettings.LongTimeFormat = pattern;
}

} // namespace qm
