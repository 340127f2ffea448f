/* qbxopt: the option database, a tree of named, typed options, and its text
 * forms (option files, command strings, argument vectors, the C-table dump and
 * the registry).  Procedural and C-callable: the program links it as a static
 * library and kelv3nt compiles the same sources into itself, so option
 * databases cross the library boundary unchanged.
 *
 * Ownership: a database owns its options and their texts, except the value of
 * a pointer option.  Texts and arrays that the library hands out newly
 * allocated (tags, list items, command strings, help texts, argument vectors)
 * belong to the caller, who releases them with qbxopt_xfree.  qbxopt_get and
 * the tags array give the database's own strings, valid until the option
 * changes or goes.
 *
 * A database is used by one thread at a time; the library has no global state.
 */
#ifndef TESS_CORE_OPTIONS_QBXOPT_H
#define TESS_CORE_OPTIONS_QBXOPT_H

#include <stdint.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Option types; the names are the ones the C-table dump writes. */
enum {
    qbxopt_boolean = 1,
    qbxopt_int = 2,
    qbxopt_float = 3,
    qbxopt_string = 4,
    qbxopt_single_choice = 5,
    qbxopt_multi_choice = 6,
    qbxopt_alias = 7,
    qbxopt_list = 8,
    qbxopt_quantity = 9,
    qbxopt_pointer = 10
};

/* Option flags. */
#define QBXOPT_STORED 2u /* set on every option that putnode inserts */
#define QBXOPT_HIDDEN 4u /* kept out of option files, command strings and usage */
#define QBXOPT_STATIC 8u /* may not be set from an argument vector */

/* Database flags (the constructors take CLOSED and KEEP_COMMENTS only). */
#define QBXOPT_CLOSED 1u        /* no new keys */
#define QBXOPT_KEEP_COMMENTS 2u /* keep '#' lines read from text */
#define QBXOPT_SWITCHES 8u      /* booleans are switches when an alias is applied */

/* Style flags of the writers and readers. */
#define QBXOPT_BOOL_DIGITS 4u /* booleans as 1 or 0 */
/*      QBXOPT_SWITCHES 8u        booleans as bare switches */
#define QBXOPT_STORED_ONLY 16u /* only options that carry QBXOPT_STORED */

#define QBXOPT_ERRTEXT_SIZE 1024

/* One option. */
typedef struct QBXopt_node {
    char* key;
    char* value;     /* for a pointer option: the pointer itself, not owned */
    char* reserved1; /* never set by the library; released with the option */
    char* reserved2;
    char* initial; /* the value given at insertion (pointer options: the pointer) */
    char* alias;   /* alias options: the command string that setting the alias applies */
    uint32_t flags;
    int32_t type;
    int32_t insertion; /* the database's option count when the option was inserted */
    int32_t user;      /* free integer carried with the option */
    char* shorthelp;
    char* longhelp;
    char* valid; /* comma-separated allowed values or numeric ranges */
    char* spare;
} QBXopt_node;

/* One cell of the key tree: an unbalanced binary search tree ordered by
 * byte-wise key comparison. */
typedef struct QBXopt_tree {
    QBXopt_node* node;
    struct QBXopt_tree* left;
    struct QBXopt_tree* right;
} QBXopt_tree;

/* An option descriptor; a table of them ends with an entry whose name is null. */
typedef struct QBXopt_entry {
    const char* name;
    const char* value; /* for a pointer option: the pointer */
    const char* alias;
    uint32_t flags;
    int32_t type;
    int32_t user;
    const char* shorthelp;
    const char* longhelp;
    const char* valid;
    const char* spare;
} QBXopt_entry;

/* One option database. */
typedef struct QBXopt_db {
    QBXopt_tree* root;
    uint32_t flags;
    int32_t count;
    int32_t ncomments;
    char** comments;
    char errtext[QBXOPT_ERRTEXT_SIZE]; /* message of the last failure */
    int32_t reserved1_size;
    void* reserved1;
    int32_t reserved2_size;
    void* reserved2;
} QBXopt_db;

/* Visit kinds of qbxopt_twalk. */
enum { qbxopt_preorder = 0, qbxopt_postorder = 1, qbxopt_endorder = 2, qbxopt_leaf = 3 };

typedef void (*qbxopt_visitor)(QBXopt_tree* cell, int kind, int depth, void* context);

/* Results of the changing operations: 0 success, 1 refused or failed, 3 the
 * value failed validation; the message is in the database's error text. */

QBXopt_db* qbxopt_initialize(const QBXopt_entry* table, uint32_t flags);
int qbxopt_free(QBXopt_db* db);

QBXopt_node* qbxopt_find(const QBXopt_db* db, const char* key);
int qbxopt_exists(const QBXopt_db* db, const char* key);
const char* qbxopt_get(const QBXopt_db* db, const char* key);
int qbxopt_getbool(const QBXopt_db* db, const char* key);
int32_t qbxopt_getint(const QBXopt_db* db, const char* key);
uint32_t qbxopt_getuint(const QBXopt_db* db, const char* key);
double qbxopt_getdouble(const QBXopt_db* db, const char* key);
int qbxopt_gettype(const QBXopt_db* db, const char* key);
const char* qbxopt_getvalid(const QBXopt_db* db, const char* key);
int qbxopt_choiceindex(const QBXopt_db* db, const char* key);

int qbxopt_put(QBXopt_db* db, const char* key, const char* value);
int qbxopt_putnode(QBXopt_db* db, const QBXopt_node* node, int mayadd);
int qbxopt_putentry(QBXopt_db* db, const QBXopt_entry* entry);
int qbxopt_additem(QBXopt_db* db, const char* key, const char* item);
int qbxopt_listcount(const QBXopt_db* db, const char* key);
char* qbxopt_getlistitem(const QBXopt_db* db, const char* key, int index);
char* qbxopt_getlistlast(const QBXopt_db* db, const char* key);
int qbxopt_remove(QBXopt_db* db, const char* key);
int qbxopt_reset(QBXopt_db* db);
QBXopt_db* qbxopt_copy(const QBXopt_db* db);
int qbxopt_merge(QBXopt_db* db, const QBXopt_db* other);
char** qbxopt_tags(QBXopt_db* db);
void qbxopt_xfree(void* p);
int qbxopt_validate(QBXopt_db* db, const QBXopt_node* node, const char* value);

void qbxopt_initnode(QBXopt_node* node);
QBXopt_node* qbxopt_newnode(void);
void qbxopt_freenode(QBXopt_node* node);
int qbxopt_cmpnode(const QBXopt_node* a, const QBXopt_node* b);

QBXopt_node* qbxopt_tsearch(QBXopt_node* node, QBXopt_tree** root);
QBXopt_node* qbxopt_tfind(const char* key, QBXopt_tree* const* root);
QBXopt_node* qbxopt_tdelete(const char* key, QBXopt_tree** root);
void qbxopt_twalk(QBXopt_tree* root, qbxopt_visitor visit, void* context);
void qbxopt_freecell(int kind, QBXopt_tree* cell);

/* Option files and text. */
int qbxopt_write(QBXopt_db* db, FILE* out, uint32_t style);
int qbxopt_readfp(QBXopt_db* db, FILE* in);
int qbxopt_read(QBXopt_db* db, const char* path);
QBXopt_db* qbxopt_init(const char* text, uint32_t flags);
int qbxopt_parse(const char* line, QBXopt_db* db);

/* Command strings and argument vectors. */
char* qbxopt_mkcmd(QBXopt_db* db, uint32_t style);
int qbxopt_rdcmd(QBXopt_db* db, const char* text, uint32_t style);
int qbxopt_mkargv(QBXopt_db* db, char*** argv);
int qbxopt_parseargs(QBXopt_db* db, int argc, char** argv, uint32_t style);

/* The C-table dump. */
int qbxopt_dumpfp(QBXopt_db* db, FILE* out, uint32_t style);
int qbxopt_dump(QBXopt_db* db, const char* path, uint32_t style);
QBXopt_db* qbxopt_undumpstring(QBXopt_db* db, const char* text);
QBXopt_db* qbxopt_undump(const char* path);

/* Help and usage texts. */
char* qbxopt_help(QBXopt_db* db, const char* key);
char* qbxopt_usage(QBXopt_db* db, uint32_t style);

/* The registry form under HKEY_LOCAL_MACHINE\subkey; results are Win32 error codes. The save
 * takes the style first, then whether the key may be created. */
int32_t qbxopt_ressave(QBXopt_db* db, const char* subkey, uint32_t style, int create);
int32_t qbxopt_resload(QBXopt_db* db, const char* subkey);
/* The same below another root key (an HKEY, such as HKEY_CURRENT_USER for a user's own settings). */
int32_t qbxopt_ressave_under(QBXopt_db* db, void* root, const char* subkey, uint32_t style, int create);
int32_t qbxopt_resload_under(QBXopt_db* db, void* root, const char* subkey);

#ifdef __cplusplus
}
#endif

#endif
