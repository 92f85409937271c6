#pragma once

#include <QHash>
#include <QIcon>
#include <QList>
#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QStatusBar>

class QHBoxLayout;
class QProgressBar;

namespace orv::toolkit {

class StatusBar;
class StatusPaneWidget;

// One pane of the status bar: text, icon (its own or an image of the bar's list), tooltip,
// width. A button pane reports clicks with its id.
class StatusBarPane : public QObject
{
    Q_OBJECT
public:
    int id() const { return m_id; }
    void setId(int id) { m_id = id; }
    int index() const;

    QString text() const { return m_text; }
    void setText(const QString& text);
    QString tooltip() const { return m_tooltip; }
    void setTooltip(const QString& tooltip);
    // Fixed width in pixels; 0 for the width of the content.
    int width() const { return m_width; }
    void setWidth(int width);
    void setMinimumWidth(int width);
    // A stretching pane takes the room the others leave.
    bool isStretched() const { return m_stretch; }
    void setStretched(bool stretch);
    void setMargins(const QMargins& margins);
    QMargins margins() const { return m_margins; }

    // An image of the bar's image list (-1 for none), or an icon of the pane's own.
    int imageIndex() const { return m_imageIndex; }
    void setImageIndex(int imageIndex);
    void setIcon(const QIcon& icon);
    QIcon icon() const;

    bool isButton() const { return m_button; }
    void setButton(bool button) { m_button = button; }
    bool isVisible() const { return m_visible; }
    void setVisible(bool visible);
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);

    virtual QWidget* widget() const;

protected:
    StatusBarPane(StatusBar* bar, int id);
    void refresh();
    StatusBar* m_bar;

private:
    friend class StatusBar;
    friend class StatusPaneWidget;
    int m_id;
    QString m_text;
    QString m_tooltip;
    int m_width = 0;
    bool m_stretch = false;
    QMargins m_margins;
    int m_imageIndex = -1;
    QIcon m_ownIcon;
    bool m_button = false;
    bool m_visible = true;
    bool m_enabled = true;
    StatusPaneWidget* m_widget = nullptr;
};

// A pane that shows a progress bar.
class ProgressPane : public StatusBarPane
{
    Q_OBJECT
public:
    void setRange(int minimum, int maximum);
    int pos() const;
    void setPos(int pos);
    QWidget* widget() const override;
    QProgressBar* progressBar() const { return m_progress; }

private:
    friend class StatusBar;
    ProgressPane(StatusBar* bar, int id);
    QProgressBar* m_progress;
};

// The frame's status bar: panes addressed by index or by id, an image list for the panes, and
// menu prompts shown in pane 0 while they last.
class StatusBar : public QStatusBar
{
    Q_OBJECT
public:
    explicit StatusBar(QWidget* parent = nullptr);
    ~StatusBar() override;

    // Replaces all panes with one pane per id, in order.
    bool setIndicators(const QList<int>& ids);
    StatusBarPane* addPane(int id);
    StatusBarPane* insertPane(int index, int id);
    ProgressPane* insertProgressPane(int index, int id);
    void removePane(int index);

    int paneCount() const { return int(m_panes.size()); }
    StatusBarPane* paneAt(int index) const { return m_panes.value(index); }
    StatusBarPane* findPane(int id) const;
    int commandToIndex(int id) const;
    void setPaneText(int index, const QString& text);
    QString paneText(int index) const;

    void setImage(int imageIndex, const QIcon& icon);
    QIcon image(int imageIndex) const { return m_images.value(imageIndex); }

signals:
    // A button pane was clicked; the frame runs the pane's id as a command.
    void paneClicked(int id);

private:
    friend class StatusBarPane;
    friend class StatusPaneWidget;
    StatusBarPane* insert(int index, StatusBarPane* pane);
    void refreshPanes();

    QWidget* m_row;
    QHBoxLayout* m_layout;
    QList<StatusBarPane*> m_panes;
    QHash<int, QIcon> m_images;
    QString m_prompt;
};

} // namespace orv::toolkit
