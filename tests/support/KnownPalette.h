// Puts button and text colours that no theme uses together into the application palette
// for one test, so that every pixel of a rendered control says which role painted it.
#pragma once

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QPalette>
#include <QWidget>
#include <gtest/gtest.h>

namespace quillon::testing {

inline const QColor kFace(0xD0, 0xC8, 0xB0), kDark(0x60, 0x50, 0x40), kLight(0xF8, 0xF0, 0xE8);
inline const QColor kText(0x10, 0x20, 0x90), kWindow(0x30, 0x90, 0x30);

class KnownPalette : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = QApplication::palette();
        QPalette palette = saved_;
        palette.setColor(QPalette::Button, kFace);
        palette.setColor(QPalette::Dark, kDark);
        palette.setColor(QPalette::Light, kLight);
        palette.setColor(QPalette::WindowText, kText);
        palette.setColor(QPalette::Window, kWindow);
        QApplication::setPalette(palette);
    }
    void TearDown() override { QApplication::setPalette(saved_); }

private:
    QPalette saved_;
};

// What the widget paints, pixel for pixel.
inline QImage Render(QWidget& widget) { return widget.grab().toImage().convertToFormat(QImage::Format_RGB32); }

}  // namespace quillon::testing
