#include "LiteralText.h"

#include <QTextDocument>

namespace orv::toolkit {

QString literalCaption(const QString& text)
{
    QString caption = text;
    caption.replace(u'&', QLatin1String("&&"));
    caption.replace(u'\t', u' ');
    return caption;
}

QString literalTip(const QString& text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    // Rich text that says the text: every character escaped, blanks and line ends kept.
    return QStringLiteral("<p style=\"white-space:pre\">") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

QString shownText(const QString& caption)
{
    QString shown;
    shown.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption.at(i) == u'&' && ++i == caption.size())
            break;
        shown += caption.at(i);
    }
    return shown;
}

} // namespace orv::toolkit
