#pragma once

// A throw-away Ed25519 key for the update tests: signs descriptions the way the release process
// does, and is handed to the program in place of its built-in key.

#include <QByteArray>

#include <openssl/evp.h>

class TestSigningKey
{
public:
    TestSigningKey()
    {
        EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        if (ctx && EVP_PKEY_keygen_init(ctx) == 1)
            EVP_PKEY_keygen(ctx, &m_key);
        EVP_PKEY_CTX_free(ctx);
    }
    ~TestSigningKey() { EVP_PKEY_free(m_key); }
    TestSigningKey(const TestSigningKey&) = delete;
    TestSigningKey& operator=(const TestSigningKey&) = delete;

    QByteArray publicKey() const
    {
        QByteArray raw(32, '\0');
        std::size_t size = 32;
        if (!m_key || EVP_PKEY_get_raw_public_key(m_key, reinterpret_cast<unsigned char*>(raw.data()), &size) != 1)
            return {};
        return raw;
    }

    // The 64 raw signature bytes.
    QByteArray sign(const QByteArray& data) const
    {
        QByteArray signature(64, '\0');
        std::size_t size = 64;
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        const bool ok = ctx && EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, m_key) == 1
                        && EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(signature.data()), &size,
                                          reinterpret_cast<const unsigned char*>(data.constData()), std::size_t(data.size()))
                               == 1;
        EVP_MD_CTX_free(ctx);
        return ok ? signature : QByteArray();
    }

private:
    EVP_PKEY* m_key = nullptr;
};
