// Páginas de eventos do portal estragadas contra a leitura delas, compilada com
// os sanitizadores de endereço e de comportamento indefinido: cada entrada
// termina logo, sem erro de memória, e nenhum número fora do que o JSON guarda
// sem perda chega ao programa.
#include "Chamados.h"
#include "CorpusEstragado.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

constexpr qint64 kMaior = qint64(1) << 53;

bool numeroBom(qint64 n)
{
    return n >= 0 && n <= kMaior;
}

const char* conferir(const QByteArray& d)
{
    const QJsonDocument doc = QJsonDocument::fromJson(d);
    const Chamados::PaginaDoPortal p = Chamados::lerPaginaDoPortal(doc.object());
    if (!numeroBom(p.ultimaSeq))
        return "ultima_seq fora do intervalo";
    for (const Chamados::EventoDoPortal& ev : p.eventos) {
        if (!numeroBom(ev.seq) || !numeroBom(ev.idImovel) || !numeroBom(ev.idContrato)
            || !numeroBom(ev.idPessoa))
            return "número fora do intervalo";
        for (const QString& f : ev.fotos)
            if (Chamados::nomeDeFotoValido(f)
                && (f.contains(QLatin1Char('/')) || f.contains(QLatin1Char('\\'))
                    || f == QLatin1String("..")))
                return "nome de foto que sai da pasta";
    }
    return nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    return CorpusEstragado::rodar(argc, argv, 66, 2000, conferir);
}
