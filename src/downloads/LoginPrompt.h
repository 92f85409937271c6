#pragma once

#include "HttpDownloader.h"

class QWidget;

// Asks for the login of a 401 or 407 in the system's login dialog, on the user-interface
// thread; false when it was cancelled. The user name is shown first and is what was typed after.
bool AskLogin(QWidget* owner, const LoginQuestion& question, QString& user, QString& password);

// Asks on the user-interface thread which client certificate to present to who (a server that
// asked for one), and its pass phrase; false when cancelled or no file was chosen.
bool AskClientCertificate(QWidget* owner, const QString& who, ClientCertificate& certificate);
