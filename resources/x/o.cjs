/* Pictavor's default skin: a Qt style sheet applied to the main window.
   The window, its frames and its options keep the button-face background that the skin
   switch gives them; this sheet styles the controls on top of it. */

QPushButton {
    color: #1f2328;
    background-color: #fdfdfd;
    border: 1px solid #b9bfc7;
    border-radius: 5px;
    padding: 2px 10px;
}
QPushButton:hover {
    background-color: #eef5ff;
    border-color: #3a8dde;
}
QPushButton:pressed {
    background-color: #d6e7fb;
}
QPushButton:focus {
    border-color: #3a8dde;
}
QPushButton:disabled {
    color: #9aa1a9;
    background-color: #f1f2f4;
    border-color: #d3d7dc;
}

QPushButton#PushButton2 {
    color: #ffffff;
    background-color: #2a78d2;
    border: 1px solid #1f62b3;
}
QPushButton#PushButton2:hover {
    background-color: #3a8dde;
}
QPushButton#PushButton2:pressed {
    background-color: #1f62b3;
}

QGroupBox {
    border: 1px solid #c9ced4;
    border-radius: 6px;
    margin-top: 8px;
    color: #1b4fa8;
}
QGroupBox::title {
    subcontrol-origin: margin;
    subcontrol-position: top left;
    left: 10px;
    padding: 0 4px;
}

QFrame#Frame2 {
    border: 1px solid #d3d7dc;
    border-radius: 5px;
}

QLineEdit {
    color: #1f2328;
    background-color: #ffffff;
    border: 1px solid #b9bfc7;
    border-radius: 4px;
    padding: 1px 6px;
    font-weight: normal;
    selection-background-color: #3a8dde;
}
QLineEdit:focus {
    border-color: #3a8dde;
}
QLineEdit:disabled {
    color: #9aa1a9;
    background-color: #f1f2f4;
}

QRadioButton {
    color: #1f2328;
    spacing: 6px;
}
QRadioButton:disabled {
    color: #9aa1a9;
}

QTreeWidget {
    background-color: #ffffff;
    alternate-background-color: #f6f8fa;
    border: 1px solid #b9bfc7;
    border-radius: 4px;
    font-weight: normal;
    selection-background-color: #3a8dde;
    selection-color: #ffffff;
}
QTreeWidget::item {
    padding: 1px 2px;
}
QTreeWidget::item:hover {
    background-color: #eef5ff;
}
QTreeWidget::item:selected {
    background-color: #3a8dde;
    color: #ffffff;
}

QHeaderView {
    background-color: #f1f3f5;
    border: none;
    border-bottom: 1px solid #d3d7dc;
    border-top-left-radius: 4px;
    border-top-right-radius: 4px;
}
QHeaderView::section {
    color: #1f2328;
    background-color: #f1f3f5;
    border: none;
    padding: 3px 6px;
    font-weight: bold;
}

QSlider::groove:horizontal {
    height: 6px;
    background: #d3d7dc;
    border-radius: 3px;
}
QSlider::sub-page:horizontal {
    background: #3a8dde;
    border-radius: 3px;
}
QSlider::handle:horizontal {
    width: 16px;
    margin: -6px 0;
    background: #ffffff;
    border: 1px solid #2a78d2;
    border-radius: 8px;
}
QSlider::handle:horizontal:hover {
    background: #eef5ff;
}

QProgressBar {
    color: #1f2328;
    background-color: #ffffff;
    border: 1px solid #b9bfc7;
    border-radius: 5px;
    text-align: center;
}
QProgressBar::chunk {
    background-color: #7fb5ec;
    border-radius: 4px;
}

QToolTip {
    color: #1f2328;
    background-color: #ffffe6;
    border: 1px solid #b9bfc7;
    font-weight: normal;
}
