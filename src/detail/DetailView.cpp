#include "detail/DetailView.h"

#include <QWebEngineView>

QWebEngineView* CreateDetailView(QWidget* parent)
{
    return new QWebEngineView(parent);
}

void ShowAccountDetails(QWebEngineView*, const AccountRecord&) {}
