#pragma once

#include <QObject>

namespace Nfse {

// PROVISÓRIO: a fila de e-mails das notas chega com a emissão de NFS-e.
class FilaEmail : public QObject
{
    Q_OBJECT

public:
    static FilaEmail* instancia();
    // Agenda uma passada da fila.
    void iniciar();

private:
    using QObject::QObject;
};

} // namespace Nfse
