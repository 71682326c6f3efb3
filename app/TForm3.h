#pragma once

#include "entries/EntryLists.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TForm1;

// An autofill dialog: fills a run of rows of one entry list from a mask and a
// running number. One class serves both the URL list (object name "TForm3")
// and the caption list ("TForm4").
class TForm3 : public QWidget {
    Q_OBJECT
public:
    // target: EntryLists::List::Url or EntryLists::List::Caption.
    TForm3(TForm1 *mainWindow, quorvit::EntryLists::List target);

    quorvit::EntryLists::List target() const { return m_target; }

    QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr;
    QLineEdit *Edit1 = nullptr;
    QSpinBox *SpinEdit1 = nullptr, *SpinEdit2 = nullptr;
    QPushButton *Fill = nullptr;

public slots:
    void FormCreate();
    void FillClick();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormClose();
    QPushButton *addButton() const;
    QPushButton *delButton() const;

    TForm1 *m_mainWindow;
    quorvit::EntryLists::List m_target;
};
