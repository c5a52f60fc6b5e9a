// The standard Qt widgets that layout files may name.

#include "xmlui/factory_registry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSlider>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QTextEdit>
#include <QWidget>

// Each line registers a class under the element name a layout file uses; the names match the class
// names, so an element such as QLabel builds a QLabel. An element naming no registered widget is
// passed by createWidget to the layout-item registry instead.
QX_XMLUI_REGISTER_WIDGET(QWidget, QWidget)
QX_XMLUI_REGISTER_WIDGET(QDialog, QDialog)
QX_XMLUI_REGISTER_WIDGET(QPushButton, QPushButton)
QX_XMLUI_REGISTER_WIDGET(QLabel, QLabel)
QX_XMLUI_REGISTER_WIDGET(QCheckBox, QCheckBox)
QX_XMLUI_REGISTER_WIDGET(QLineEdit, QLineEdit)
QX_XMLUI_REGISTER_WIDGET(QStackedWidget, QStackedWidget)
QX_XMLUI_REGISTER_WIDGET(QListWidget, QListWidget)
QX_XMLUI_REGISTER_WIDGET(QRadioButton, QRadioButton)
QX_XMLUI_REGISTER_WIDGET(QComboBox, QComboBox)
QX_XMLUI_REGISTER_WIDGET(QScrollArea, QScrollArea)
QX_XMLUI_REGISTER_WIDGET(QTextEdit, QTextEdit)
QX_XMLUI_REGISTER_WIDGET(QSlider, QSlider)
QX_XMLUI_REGISTER_WIDGET(QTextBrowser, QTextBrowser)
