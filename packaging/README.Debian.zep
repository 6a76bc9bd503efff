zep for Debian
==============

Start the program with `zep` or from the desktop entry "Sporcu Bilgi ve Sicil
Programı". Each user gets a program folder of their own: drive C of the
program is $ZEP_ROOT, or the folder given with `zep --root FOLDER`, or else
~/.local/share/zep/C, and the program folder is C/CO/TRN_PROG in it. There
live the club database PLT.MDB, the settings file ZEP.INI, the photos and the
backup copies. The launcher makes the folder and links its ZEP.EXE to the
installed program.

First start
-----------

A program folder without a club database opens the window "Kulüp Veritabanı
Kurulumu". It makes a new club database: the club's name, region and contacts
(checked as the club identity window checks them) and the first user, who
gets the administrator's right and the password typed there (at least six
characters; the login turns letters into capitals, so does this window).
There is no built-in user or password. The same window restores a backup
instead: a Vud.zip the program's backup wrote, or a Backup.mdb.

Backups
-------

The program's own backup ("Bilgilerin Yedeklenmesi") writes Vud.zip (and the
one before as Vud_1.zip) to the drive chosen in its window; drive letters
other than C are named in ~/.config/zep/user.ini, group [volumes], for
instance A=/media/usb. Backing up the program folder itself, with the rest of
the home folder, keeps the photos too.

Updates
-------

The package manager updates the program, so its own update is off: a newer
release announced by the federation's site is only reported.

The federation site and its admin command are in the package zepsite.
