// Every dialog template opened as the program opens it, at its own size with the default font:
// each text a user reads is shown whole (it fits, or it wraps within its control) and no
// paragraph breaks inside a sentence, a spin box is wide enough for its numbers and arrows, no
// control covers another's text or a button, none runs past the dialog's edge, and no "&" meant
// as a mnemonic shows as a literal character.

#include "DialogTemplateTable.h"
#include "TestEnvironment.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QStyle>
#include <QStyleOption>
#include <QTextDocument>
#include <QToolButton>
#include <QtTest>

namespace {

// The text as it shows: a mnemonic "&" hidden, "&&" one "&".
QString shownText(const QString& text)
{
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'&' && i + 1 < text.size()) {
            ++i;
            if (text.at(i) != u'&') {
                shown += text.at(i);
                continue;
            }
        }
        shown += text.at(i);
    }
    return shown;
}

bool hasMnemonic(const QString& text)
{
    return shownText(text) != QString(text).replace(QStringLiteral("&&"), QStringLiteral("&"));
}

bool isRichLabel(const QLabel* label)
{
    return label->textFormat() == Qt::RichText
        || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
}

QString nameOf(const QWidget* widget)
{
    return QStringLiteral("%1 \"%2\"").arg(widget->objectName(), widget->property("text").toString().isEmpty()
                                                                     ? widget->property("title").toString()
                                                                     : widget->property("text").toString());
}

// The width a one-line text needs in a control, with what the style draws beside it.
int neededWidth(const QWidget* widget, const QString& text)
{
    const QFontMetrics metrics = widget->fontMetrics();
    int width = 0;
    for (const QString& line : shownText(text).split(u'\n'))
        width = qMax(width, metrics.horizontalAdvance(line));
    QStyle* style = widget->style();
    if (qobject_cast<const QCheckBox*>(widget))
        return width + style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, widget)
             + style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, widget);
    if (qobject_cast<const QRadioButton*>(widget))
        return width + style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, widget)
             + style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, widget);
    if (qobject_cast<const QPushButton*>(widget) || qobject_cast<const QToolButton*>(widget))
        return width + style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, widget)
             + 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, widget);
    if (qobject_cast<const QGroupBox*>(widget))
        return width + 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, widget);
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        return width + 2 * label->margin() + 2 * label->frameWidth() + qMax(label->indent(), 0);
    return width;
}

int linesOf(const QString& text)
{
    return int(shownText(text).count(u'\n')) + 1;
}

// Why a control's text does not show whole; empty when it does.
QString cutText(const QWidget* widget)
{
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        if (label->text().isEmpty() || !label->pixmap().isNull())
            return {};
        if (label->wordWrap() || isRichLabel(label)) {
            const int needed = label->heightForWidth(label->width());
            if (label->wordWrap() && needed > label->height())
                return QStringLiteral("wraps to %1 px in %2 px").arg(needed).arg(label->height());
            if (!label->wordWrap() && label->sizeHint().width() > label->width())
                return QStringLiteral("needs %1 px in %2 px").arg(label->sizeHint().width()).arg(label->width());
            return {};
        }
        const int width = neededWidth(label, label->text());
        if (width > label->width())
            return QStringLiteral("needs %1 px in %2 px").arg(width).arg(label->width());
        const int height = label->fontMetrics().height() * linesOf(label->text());
        if (height > label->height())
            return QStringLiteral("needs %1 px high in %2 px").arg(height).arg(label->height());
        return {};
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        if (button->text().isEmpty())
            return {};
        int width = neededWidth(button, button->text());
        if (!button->icon().isNull())
            width += button->iconSize().width() + 4;
        if (width > button->width())
            return QStringLiteral("needs %1 px in %2 px").arg(width).arg(button->width());
        const int height = button->fontMetrics().height() * linesOf(button->text());
        if (height > button->height())
            return QStringLiteral("needs %1 px high in %2 px").arg(height).arg(button->height());
        return {};
    }
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(widget)) {
        // Its largest number and its arrows, or (an up-down control) its arrows alone.
        const QSize needed = spin->minimumSizeHint();
        if (needed.width() > spin->width())
            return QStringLiteral("needs %1 px in %2 px").arg(needed.width()).arg(spin->width());
        return {};
    }
    if (const auto* group = qobject_cast<const QGroupBox*>(widget)) {
        if (group->title().isEmpty())
            return {};
        const int width = neededWidth(group, group->title());
        if (width > group->width())
            return QStringLiteral("title needs %1 px in %2 px").arg(width).arg(group->width());
    }
    return {};
}

// A paragraph broken where a sentence goes on: a hard line break inside a sentence (the
// label wraps by itself), or a label that carries on a sentence another label began.
QString brokenSentence(const QWidget* widget)
{
    const auto* label = qobject_cast<const QLabel*>(widget);
    if (!label || !label->wordWrap() || isRichLabel(label))
        return {};
    const QString text = shownText(label->text());
    for (qsizetype i = text.indexOf(u'\n'); i > 0; i = text.indexOf(u'\n', i + 1)) {
        if (text.at(i - 1).isLetterOrNumber() || text.at(i - 1) == u',')
            return QStringLiteral("line broken inside a sentence");
    }
    if (!text.isEmpty() && text.at(0).isLower())
        return QStringLiteral("goes on with a sentence begun elsewhere");
    return {};
}

// A "&" that shows as itself: in a label that has no control to give the key to (a plain-text
// label shows its "&" then), or in a caption.
QString literalAmpersand(const QWidget* widget)
{
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        if (!isRichLabel(label) && hasMnemonic(label->text()) && !label->buddy())
            return QStringLiteral("\"&\" without a control for its key");
    }
    return {};
}

bool showsText(const QWidget* widget)
{
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        return !label->text().isEmpty();
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        return !button->text().isEmpty();
    return false;
}

QRect rectIn(const QWidget* widget, const QWidget* dialog)
{
    return QRect(widget->mapTo(dialog, QPoint(0, 0)), widget->size());
}

// A control of the template (not a part Qt builds inside one, nor a mere container).
bool isTemplateControl(const QWidget* widget)
{
    if (widget->objectName().isEmpty() || widget->objectName().startsWith(QLatin1String("qt_")))
        return false;
    const QMetaObject* type = widget->metaObject();
    return type != &QWidget::staticMetaObject && type != &QFrame::staticMetaObject
        && !qobject_cast<const QGroupBox*>(widget) && !qobject_cast<const QStackedWidget*>(widget)
        && !qobject_cast<const QTabWidget*>(widget);
}

// Whether upper is drawn over lower: of their ancestors below the first common one, the later
// child is drawn last.
bool drawnOver(const QWidget* upper, const QWidget* lower)
{
    QList<const QWidget*> upperChain;
    for (const QWidget* w = upper; w; w = w->parentWidget())
        upperChain.prepend(w);
    QList<const QWidget*> lowerChain;
    for (const QWidget* w = lower; w; w = w->parentWidget())
        lowerChain.prepend(w);
    qsizetype i = 0;
    while (i < upperChain.size() && i < lowerChain.size() && upperChain[i] == lowerChain[i])
        ++i;
    if (i == 0 || i >= upperChain.size() || i >= lowerChain.size())
        return false; // one holds the other
    const QObjectList& siblings = upperChain[i - 1]->children();
    return siblings.indexOf(upperChain[i]) > siblings.indexOf(lowerChain[i]);
}

} // namespace

class TestDialogTemplates : public QObject
{
    Q_OBJECT

private slots:
    void everyTemplateShowsItsTextWhole_data()
    {
        QTest::addColumn<int>("index");
        const QList<DialogTemplateEntry>& table = AllDialogTemplates();
        for (int i = 0; i < table.size(); ++i)
            QTest::newRow(qPrintable(QString::number(table[i].id))) << i;
    }

    void everyTemplateShowsItsTextWhole()
    {
        QFETCH(int, index);
        const DialogTemplateEntry& entry = AllDialogTemplates().at(index);
        const UINT id = entry.id;
        QDialog dialog;
        entry.setup(&dialog);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        if (dialog.layout())
            dialog.layout()->activate();
        QCoreApplication::processEvents();

        QStringList faults;
        if (hasMnemonic(dialog.windowTitle()))
            faults << QStringLiteral("caption \"%1\": \"&\" shows as itself").arg(dialog.windowTitle());
        const QRect area = dialog.rect();
        QList<QWidget*> texts;
        QList<QWidget*> controls;
        for (QWidget* widget : dialog.findChildren<QWidget*>()) {
            if (!widget->isVisibleTo(&dialog) || widget->window() != &dialog)
                continue;
            if (isTemplateControl(widget))
                controls << widget;
            if (const QString cut = cutText(widget); !cut.isEmpty())
                faults << nameOf(widget) + QStringLiteral(": cut, ") + cut;
            if (const QString broken = brokenSentence(widget); !broken.isEmpty())
                faults << nameOf(widget) + QStringLiteral(": ") + broken;
            if (const QString literal = literalAmpersand(widget); !literal.isEmpty())
                faults << nameOf(widget) + QStringLiteral(": ") + literal;
            if (!showsText(widget) && !qobject_cast<QGroupBox*>(widget))
                continue;
            if (!area.contains(rectIn(widget, &dialog)))
                faults << nameOf(widget) + QStringLiteral(": runs past the dialog's edge");
            if (showsText(widget))
                texts << widget;
        }
        // Two texts on top of each other hide one another.
        for (qsizetype i = 0; i < texts.size(); ++i) {
            for (qsizetype j = i + 1; j < texts.size(); ++j) {
                if (rectIn(texts[i], &dialog).intersects(rectIn(texts[j], &dialog)))
                    faults << nameOf(texts[i]) + QStringLiteral(" and ") + nameOf(texts[j]) + QStringLiteral(": overlap");
            }
        }
        // A button with another control drawn over it is partly hidden.
        for (const QWidget* button : std::as_const(controls)) {
            if (!qobject_cast<const QAbstractButton*>(button))
                continue;
            for (const QWidget* other : std::as_const(controls)) {
                if (other != button && drawnOver(other, button)
                    && rectIn(other, &dialog).intersects(rectIn(button, &dialog)))
                    faults << nameOf(button) + QStringLiteral(": hidden by ") + nameOf(other);
            }
        }
        for (const QString& fault : std::as_const(faults))
            qWarning("%u: %s", id, qPrintable(fault));
        QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("template %1 at %2x%3:\n  ")
                                                   .arg(id)
                                                   .arg(dialog.width())
                                                   .arg(dialog.height())
                                               + faults.join(QStringLiteral("\n  "))));
    }
};

ORV_TEST_MAIN(TestDialogTemplates)
#include "tst_dialogtemplates.moc"
