function dump(file)
  % One line per block: its constructor, its name, the producers of its
  % inputs and the names of its consumers, through model boundaries and
  % loop breaks. A model instance's own input and output ports pass their
  % signal on; those of the test bench's models are the design's inputs and
  % outputs.
  global REC
  names = cell(1, numel(REC));
  for id = 1:numel(REC)
    names{id} = blockName(REC{id});
  end
  consumers = repmat({{}}, 1, numel(REC));
  inputs = repmat({{}}, 1, numel(REC));
  for id = 1:numel(REC)
    r = REC{id};
    if ~isPrimitive(r) && ~isDesignOutput(r)
      continue;
    end
    for a = 1:numel(r.args)
      arg = r.args{a};
      if isstruct(arg) && isfield(arg, 'rec')
        [producer, port] = resolve(arg(1));
        if producer > 0
          text = sprintf('%s#%d', names{producer}, port);
          consumers{producer}{end + 1} = names{id};
        else
          text = sprintf('input_%s', REC{-producer}.args{2});
        end
        inputs{id}{end + 1} = text;
      end
    end
  end
  f = fopen(file, 'w');
  for id = 1:numel(REC)
    r = REC{id};
    if isPrimitive(r)
      fprintf(f, '%s %s in=%s out=%s\n', r.kind, names{id}, strjoin(inputs{id}, ','), ...
              strjoin(sort(consumers{id}), ','));
    end
  end
  fclose(f);
end

function yes = isPrimitive(r)
  yes = ~any(strcmp(r.kind, {'aInPort', 'aOutPort', 'aSFrom', 'aSGoto'}));
end

function yes = isTopLevel(r)
  yes = sum(r.path == '/') == 1;
end

function yes = isDesignOutput(r)
  yes = strcmp(r.kind, 'aOutPort') && isTopLevel(r);
end

function name = blockName(r)
  name = '';
  if isDesignOutput(r)
    name = ['output_' r.args{2}];
    return;
  end
  for a = 1:numel(r.args)
    if ischar(r.args{a}) && strncmp(r.args{a}, 'block_', 6)
      name = r.args{a};
    end
  end
end

function [producer, port] = resolve(ref)
  % The block and output that a signal comes from; minus the record of a
  % design input.
  global REC
  r = REC{ref.rec};
  switch r.kind
    case 'aInPort'
      if isTopLevel(r)
        producer = -ref.rec;
        port = 0;
      else
        [producer, port] = resolve(r.args{1}(1));
      end
    case 'aOutPort'
      [producer, port] = resolve(r.args{1}(1));
    case 'aSFrom'
      for id = 1:numel(REC)
        g = REC{id};
        if strcmp(g.kind, 'aSGoto') && strcmp(g.path, r.path) && strcmp(g.args{1}, r.args{1})
          [producer, port] = resolve(g.args{2}(1));
          return;
        end
      end
      error('no goto for label %s', r.args{1});
    otherwise
      producer = ref.rec;
      port = ref.port;
  end
end
