#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class TForm1;

// The split dialog: cuts a text file into numbered HTML part files and enters
// the first ten into the main window's file list.
class TForm5 : public QWidget {
    Q_OBJECT
public:
    explicit TForm5(TForm1 *mainWindow);

    QLabel *Label1 = nullptr;
    QLineEdit *EditFileName = nullptr;
    QPushButton *BrowseFiles = nullptr;
    QSlider *FilePartSize = nullptr;
    QLabel *FilePartSizeLabel = nullptr;
    QPushButton *SplitFile = nullptr;

    // Words around the part size in FilePartSizeLabel, kept while the program runs.
    QString SizeLabelStart;
    QString SizeLabelEnd;

public slots:
    void FormCreate();
    void FilePartSizeChange();
    void BrowseFilesClick();
    void SplitFileClick();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormClose();

    TForm1 *m_mainWindow;
};
