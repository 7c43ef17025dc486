// vdp-script on Node writes where the native program writes. Node's file layer would write
// every file it opens at a position of its own, which a pipe or a terminal refuses, and would
// open /dev/fd/N anew at offset 0: here a file that is not a regular one is written as a
// stream, a descriptor the caller handed over is written through itself, and the standard
// streams carry their names, so that they can be told apart from the files the outputs name.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  var nodeFs = require('fs');
  var fail = function (e) {
    if (e && e.code && ERRNO_CODES[e.code]) throw new FS.ErrnoError(ERRNO_CODES[e.code]);
    throw e;
  };
  var open = FS.open;
  FS.open = function (path, flags, mode) {
    var inherited = typeof path == 'string' && /^\/(?:dev\/fd|proc\/self\/fd)\/([0-9]{1,9})$/.exec(path);
    if (inherited && +inherited[1] > 2) {
      var nfd = +inherited[1];
      var st;
      try {
        st = nodeFs.fstatSync(nfd);
      } catch (e) {
        fail(e);
      }
      var fd = FS.nextfd();
      var stream = {fd: fd, nfd: nfd, position: 0, path: path, flags: flags & ~512 /* O_TRUNC */,
                    node: {id: st.ino, mode: st.mode, path: path}, seekable: false, inherited: true};
      FS.streams[fd] = stream;
      return stream;
    }
    var opened = open.apply(this, arguments);
    if (opened && opened.nfd !== undefined && !opened.stream_ops) {
      try {
        if (!nodeFs.fstatSync(opened.nfd).isFile()) opened.seekable = false;
      } catch (e) {
        fail(e);
      }
    }
    return opened;
  };
  var close = FS.close;
  FS.close = function (stream) {
    // A descriptor the caller handed over stays open for the caller.
    if (stream && stream.inherited) {
      FS.closeStream(stream.fd);
      return;
    }
    return close.apply(this, arguments);
  };
  var standard = FS.createStandardStreams;
  FS.createStandardStreams = function () {
    standard.apply(this, arguments);
    ['/dev/stdin', '/dev/stdout', '/dev/stderr'].forEach(function (name, i) {
      if (FS.streams[i]) FS.streams[i].path = name;
    });
  };
});
