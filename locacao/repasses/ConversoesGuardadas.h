#pragma once

#include "Dinheiro.h"

#include <QHash>
#include <QString>
#include <QVariant>

#include <cstring>

// As contas do mês e do ano convertem os mesmos poucos valores (aluguéis que
// voltam mês a mês, percentuais de 100 e 50, zeros) centenas de milhares de
// vezes, e Dinheiro passa cada um por texto. Estas guardam o resultado de cada
// valor distinto: a mesma conversão, uma vez por valor.
namespace ConversoesGuardadas {

// Dinheiro::deSql.
class Centavos
{
public:
    qint64 operator()(const QVariant& v)
    {
        QHash<quint64, qint64>* guardados = nullptr;
        quint64 chave = 0;
        if (v.typeId() == QMetaType::Double) {
            const double reais = v.toDouble();
            std::memcpy(&chave, &reais, sizeof chave);
            guardados = &m_reais;
        } else if (v.typeId() == QMetaType::LongLong) {
            chave = quint64(v.toLongLong());
            guardados = &m_inteiros;
        } else {
            return Dinheiro::deSql(v);
        }
        auto it = guardados->constFind(chave);
        if (it == guardados->cend())
            it = guardados->insert(chave, Dinheiro::deSql(v));
        return *it;
    }

private:
    QHash<quint64, qint64> m_reais, m_inteiros;
};

// Dinheiro::centesimos.
class Centesimos
{
public:
    qint64 operator()(double percentual)
    {
        quint64 chave = 0;
        std::memcpy(&chave, &percentual, sizeof chave);
        auto it = m_guardados.constFind(chave);
        if (it == m_guardados.cend())
            it = m_guardados.insert(chave, Dinheiro::centesimos(percentual));
        return *it;
    }

private:
    QHash<quint64, qint64> m_guardados;
};

} // namespace ConversoesGuardadas
